-- Both styles may be packed together, without shared configurations: one
-- run over all styles of the group.
UPDATE REQ_PACKREC_SETTING SET ALLOW_MULTI_STYLE_PACK_REC = 1;
