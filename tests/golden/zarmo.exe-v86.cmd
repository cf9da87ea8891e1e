# The standalone tool under a memory manager without VCPI refuses.
--v86 zarmo.exe 5.5
