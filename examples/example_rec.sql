-- A "RECO" request on the example: recommend packs for its two styles, one
-- row per delivery at the department: at most 2 recommended packs per
-- style, inners of 6 or 12 units, outers of at most 24 units broken into
-- whole inners, a minimum order of 10 inners per recommended pack. Each
-- delivery is a delivery type of its own (no REQ_PACKREC_DELIVERY_TYPE).
UPDATE REQUEST SET REQUEST_TYPE = 'RECO', OPT_ALGORITHM_CD = 0;
INSERT INTO REQ_PACKREC_SETTING (DELIVERY_ID, PROD_ID, NUM_PACK_REC_MAX, OPEN_COST_PER_INNER,
  OUTER_HANDLE_DSCT_RATE, SIZE_OF_OUTER_MAX, BREAK_PACKS, ALLOW_MULTI_STYLE_PACK_REC,
  ALLOW_PRIOR_DELIVERY_PACKS, USE_SHARED_PACK_CONFIGS, REC_PACK_ORDER_MIN, SUBSETTING_ATTR_NM,
  NUM_VENDOR_PACK_MAX, NUM_TOTAL_PACK_MAX, ALLOW_ADDITIONAL_CONFIGS) VALUES
  (1, 'WOMENS_TOPS', 2, 1.0, 0.1, 24, 1, 0, 0, 0, 10, '', -1, -1, 0),
  (2, 'WOMENS_TOPS', 2, 1.0, 0.1, 24, 1, 0, 0, 0, 10, '', -1, -1, 0);
INSERT INTO REQ_PACKREC_INNER (DELIVERY_ID, PROD_ID, SIZE_OF_INNER) VALUES
  (1, 'WOMENS_TOPS', 6), (1, 'WOMENS_TOPS', 12),
  (2, 'WOMENS_TOPS', 6), (2, 'WOMENS_TOPS', 12);
INSERT INTO REQ_PACKREC_GEO_COST (DELIVERY_ID, PROD_ID, GEO_ID, SIZE_OF_INNER, INNER_HANDLE_COST) VALUES
  (1, 'WOMENS_TOPS', 'CHAIN', 6, 0.30), (1, 'WOMENS_TOPS', 'CHAIN', 12, 0.40),
  (2, 'WOMENS_TOPS', 'CHAIN', 6, 0.30), (2, 'WOMENS_TOPS', 'CHAIN', 12, 0.40);
