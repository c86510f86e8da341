-- Both styles of the department share pack configurations.
UPDATE REQ_PACKREC_SETTING SET USE_SHARED_PACK_CONFIGS = 1;
