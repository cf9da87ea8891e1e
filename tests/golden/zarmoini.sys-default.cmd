# The driver on a DEVICE= line without a base.
--device zarmoini.sys
