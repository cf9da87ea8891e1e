# zarmoini.sys switched the block on before a memory manager without VCPI
# started; the initializer finds it on and says nothing.
--device zarmoini.sys
--v86 zarmoini.com
