-- Second example request: an "LKD" size-profile lookup and apply for the
-- styles and stores of the "OPT" example. Load it after
-- example_request.sql into a library of its own (tools/example.sh does).
-- The style needs of REQ_PROD_GEO are split over the sizes each store
-- asks for by the profile the lookup chooses, then rounded.

UPDATE REQUEST SET REQUEST_TYPE = 'LKD', USE_GROSS_NEEDS_FLG = 0;

-- The sizes each store asks for: those it has a size need for.
INSERT INTO REQ_PROD_SIZE (DELIVERY_ID, PROD_ID, GEO_ID, SRC_SIZE_CD)
  SELECT DELIVERY_ID, PROD_ID, GEO_ID, SRC_SIZE_CD FROM REQ_STORE_SIZE_NEED;

-- The profile library. Profile 10 is the department's, over five sizes;
-- 11 is TEE_CREW's own, with an east and a west cluster; 12 is
-- TEE_VNECK's, over its four sizes. Dates: 1 November 2026 to 1 September
-- 2027, published 15 October 2026 (days since 1 January 1960).
INSERT INTO PROFILE (PROFILE_ID, PROD_HIER_SK, PROFILE_NM, START_DT, END_DT, PUBLISHED_DT, STORE_CATEGORY_ID) VALUES
  (10, 10, 'WOMENS_TOPS_BASE', 24411, 24714, 24395, -1),
  (11, 100, 'TEE_CREW_REGIONAL', 24411, 24714, 24395, -1),
  (12, 101, 'TEE_VNECK_BASE', 24411, 24714, 24395, -1);
INSERT INTO PROFILE_CLUSTER (PROFILE_ID, CLUSTER_ID, GEO_HIER_SK, CLASSIFIED_FLG) VALUES
  (10, 0, 200, 0), (10, 0, 201, 0), (10, 0, 202, 0), (10, 0, 203, 0),
  (10, 0, 204, 0), (10, 0, 205, 0), (10, 0, 206, 0), (10, 0, 207, 0),
  (11, 1, 200, 0), (11, 1, 201, 0), (11, 1, 202, 0), (11, 1, 203, 0),
  (11, 2, 204, 0), (11, 2, 205, 0), (11, 2, 206, 0), (11, 2, 207, 0),
  (12, 0, 200, 0), (12, 0, 201, 0), (12, 0, 202, 0), (12, 0, 203, 0),
  (12, 0, 204, 0), (12, 0, 205, 0), (12, 0, 206, 0), (12, 0, 207, 0);
INSERT INTO PROFILE_CLUSTER_CONTRIB (PROFILE_ID, CLUSTER_ID, STD_SIZE_CD, CONTRIB_PCT) VALUES
  (10, 0, 1, 0.10), (10, 0, 2, 0.20), (10, 0, 3, 0.30), (10, 0, 4, 0.25), (10, 0, 5, 0.15),
  (11, 0, 1, 0.08), (11, 0, 2, 0.22), (11, 0, 3, 0.32), (11, 0, 4, 0.24), (11, 0, 5, 0.14),
  (11, 1, 1, 0.07), (11, 1, 2, 0.21), (11, 1, 3, 0.33), (11, 1, 4, 0.25), (11, 1, 5, 0.14),
  (11, 2, 1, 0.10), (11, 2, 2, 0.24), (11, 2, 3, 0.30), (11, 2, 4, 0.22), (11, 2, 5, 0.14),
  (12, 0, 2, 0.28), (12, 0, 3, 0.34), (12, 0, 4, 0.24), (12, 0, 5, 0.14);

-- Lookup weights for every style and store: size set, attributes, dates 10;
-- a penalty of 1 per hierarchy level and for a classified store.
INSERT INTO PROFILE_SCORE_SETTING (PROD_HIER_SK, GEO_HIER_SK, SIZE_SET_MATCH_SCORE, ATTR_MATCH_SCORE, DATE_MATCH_SCORE,
                                   HIER_MISMATCH_PENALTY, CLASSIFIED_STORE_PENALTY, MIN_SCORE) VALUES
  (10, 1, 10, 10, 10, 1, 1, -9999);

-- Apply settings: no stock, rebalance to the store's need, and round by
-- Huntington-Hill apportionment; TEE_VNECK's own row rounds half up with at
-- least one unit per size.
INSERT INTO PROFILE_APPLY_SETTING (PROD_HIER_SK, USE_ON_HAND_INV_FLG, USE_ON_ORDER_INV_FLG, USE_STORED_INV_FLG,
                                   ENFORCE_TOTAL_QTY_FLG, ENFORCE_GEO_QTY_FLG, ROUND_TYPE) VALUES
  (10, 0, 0, 0, 0, 1, 7);
INSERT INTO REQ_PROFILE_APPLY_SETTING (PROD_HIER_SK, USE_ON_HAND_INV_FLG, USE_ON_ORDER_INV_FLG, USE_STORED_INV_FLG,
                                       ENFORCE_TOTAL_QTY_FLG, ENFORCE_GEO_QTY_FLG, ROUND_TYPE) VALUES
  (101, 0, 0, 0, 0, 1, 5);
