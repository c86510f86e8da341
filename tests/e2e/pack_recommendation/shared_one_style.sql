-- TEE_CREW gets settings of its own (the deeper row wins for it): packs of
-- several styles with shared configurations, but the row's group holds
-- only this one style. TEE_VNECK keeps the department's settings.
INSERT INTO REQ_PACKREC_SETTING (DELIVERY_ID, PROD_ID, NUM_PACK_REC_MAX, OPEN_COST_PER_INNER,
  OUTER_HANDLE_DSCT_RATE, SIZE_OF_OUTER_MAX, BREAK_PACKS, ALLOW_MULTI_STYLE_PACK_REC,
  ALLOW_PRIOR_DELIVERY_PACKS, USE_SHARED_PACK_CONFIGS, REC_PACK_ORDER_MIN, SUBSETTING_ATTR_NM,
  NUM_VENDOR_PACK_MAX, NUM_TOTAL_PACK_MAX, ALLOW_ADDITIONAL_CONFIGS) VALUES
  (1, 'TEE_CREW', 2, 1.0, 0.1, 24, 1, 1, 0, 1, 10, '', -1, -1, 0),
  (2, 'TEE_CREW', 2, 1.0, 0.1, 24, 1, 1, 0, 1, 10, '', -1, -1, 0);
