-- Both styles share configurations and may be packed together: the
-- common configurations are combined into multi-colour packs.
UPDATE REQ_PACKREC_SETTING SET ALLOW_MULTI_STYLE_PACK_REC = 1, USE_SHARED_PACK_CONFIGS = 1;
