-- Tables of one planning library: the inputs of a request and the results of its run.
-- Numbers are REAL (every value reaches the module as a double), texts are TEXT;
-- a missing value is NULL. Tables appear in the order the import reads them,
-- results last.

-- Run settings: named settings, suppressed message numbers, planning levels, attribute keys, store category names
CREATE TABLE IF NOT EXISTS "GLOBAL_SETTING" (
    "SPEC_NM"    TEXT,
    "SPEC_VALUE" TEXT
);
CREATE TABLE IF NOT EXISTS "ZDL_SUPPRESS_MESSAGE" (
    "MESSAGE_SK" REAL
);
CREATE TABLE IF NOT EXISTS "DATA_LVL" (
    "DATA_LVL_ID" REAL,
    "PROD_LVL"    REAL,
    "GEO_LVL"     REAL
);
CREATE TABLE IF NOT EXISTS "ATTRIBUTE_KEYS" (
    "ATTR_SK"   REAL,
    "ATTR_NM"   TEXT,
    "ATTR_TYPE" TEXT
);
CREATE TABLE IF NOT EXISTS "STORE_CATEGORY" (
    "STORE_CATEGORY_ID" REAL,
    "STORE_CATEGORY_NM" TEXT
);

-- The request: its type and overrides, and the result tables it switches off
CREATE TABLE IF NOT EXISTS "REQUEST" (
    "REQUEST_ID"               REAL,
    "REQUEST_TYPE"             TEXT,
    "SCENARIO_CD"              REAL,
    "OPT_ALGORITHM_CD"         REAL,
    "MISMATCH_PENALTY_FACTOR"  REAL,
    "HANDLING_COST_FACTOR"     REAL,
    "OVER_PENALTY_FACTOR"      REAL,
    "UNDER_PENALTY_FACTOR"     REAL,
    "OPT_GEO_RESULT_CD"        REAL,
    "USE_ADAPTER_FLG"          REAL,
    "USE_PROFILE_ATTR_FLG"     REAL,
    "ALLOW_NEAR_MATCH_FLG"     REAL,
    "USE_GROSS_NEEDS_FLG"      REAL,
    "USE_STD_SIZE_CD_FLG"      REAL,
    "ADJUST_ORDER_QTY_MIN_FLG" REAL,
    "ADJUST_ORDER_QTY_MAX_FLG" REAL
);
CREATE TABLE IF NOT EXISTS "REQ_OUTPUT_TABLES" (
    "RES_PROD_GEO_PROFILE"        REAL,
    "RES_PROFILE_CLUSTER_CONTRIB" REAL,
    "RES_STORE_SIZE_NEED"         REAL,
    "RES_PACK_TOTAL"              REAL,
    "RES_PACK_GEO_QTY"            REAL,
    "RES_PROD_GEO_SIZE_QTY"       REAL,
    "RES_OPT_OBJECTIVE_VALUE"     REAL,
    "RES_PACK"                    REAL,
    "RES_PACK_HIER"               REAL,
    "RES_PACK_GEO_CONSTR"         REAL
);

-- Product and geography hierarchies
CREATE TABLE IF NOT EXISTS "T_PRODUCT_DM" (
    "PROD_HIER_SK" REAL,
    "PROD_ID"      TEXT,
    "PROD_LVL"     REAL
);
CREATE TABLE IF NOT EXISTS "T_PROD_HIER_ASSOC_DM" (
    "PROD_HIER_SK"        REAL,
    "PARENT_PROD_HIER_SK" REAL,
    "PROD_LVL"            REAL,
    "PARENT_PROD_LVL"     REAL
);
CREATE TABLE IF NOT EXISTS "T_GEOGRAPHY_DM" (
    "GEO_HIER_SK"   REAL,
    "GEO_ID"        TEXT,
    "GEO_LVL"       REAL,
    "FACILITY_TYPE" REAL
);
CREATE TABLE IF NOT EXISTS "T_GEO_HIER_ASSOC_DM" (
    "GEO_HIER_SK"        REAL,
    "PARENT_GEO_HIER_SK" REAL,
    "GEO_LVL"            REAL,
    "PARENT_GEO_LVL"     REAL
);

-- Size translations and product attributes (source sizes, vendors)
CREATE TABLE IF NOT EXISTS "T_SIZE_TRANSLATION" (
    "PROD_HIER_SK" REAL,
    "SRC_SIZE_CD"  REAL,
    "STD_SIZE_CD"  REAL
);
CREATE TABLE IF NOT EXISTS "PRODUCT_ATTRIBUTES" (
    "PROD_HIER_SK"    REAL,
    "PROD_ATTR_SK"    REAL,
    "PROD_ATTR_VALUE" TEXT,
    "IS_STD_SIZE"     REAL
);

-- Deliveries
CREATE TABLE IF NOT EXISTS "REQ_DELIVERY" (
    "DELIVERY_ID"                   REAL,
    "DELIVERY_DT"                   REAL,
    "PREPACK_ELIGIBILITY_CHECK_FLG" REAL
);

-- Store demand: store needs and order limits by style and delivery, requested sizes
CREATE TABLE IF NOT EXISTS "REQ_PROD_GEO" (
    "DELIVERY_ID"            REAL,
    "PROD_HIER_SK"           REAL,
    "GEO_HIER_SK"            REAL,
    "STORE_SUMMARY_NEED_QTY" REAL,
    "STORE_ORDER_MIN"        REAL,
    "STORE_ORDER_MAX"        REAL
);
CREATE TABLE IF NOT EXISTS "REQ_PROD_SIZE" (
    "DELIVERY_ID" REAL,
    "PROD_ID"     TEXT,
    "GEO_ID"      TEXT,
    "SRC_SIZE_CD" REAL
);

-- Size profile library: profiles, their attributes, store clusters and size shares
CREATE TABLE IF NOT EXISTS "PROFILE" (
    "PROFILE_ID"        REAL,
    "PROD_HIER_SK"      REAL,
    "PROFILE_NM"        TEXT,
    "START_DT"          REAL,
    "END_DT"            REAL,
    "PUBLISHED_DT"      REAL,
    "STORE_CATEGORY_ID" REAL
);
CREATE TABLE IF NOT EXISTS "PROFILE_ATTR" (
    "PROFILE_ID"       REAL,
    "ATTR_SK"          REAL,
    "ATTR_VALUE"       TEXT,
    "LOGICAL_GROUP_ID" REAL
);
CREATE TABLE IF NOT EXISTS "PROFILE_CLUSTER" (
    "PROFILE_ID"     REAL,
    "CLUSTER_ID"     REAL,
    "GEO_HIER_SK"    REAL,
    "CLASSIFIED_FLG" REAL
);
CREATE TABLE IF NOT EXISTS "PROFILE_CLUSTER_CONTRIB" (
    "PROFILE_ID"  REAL,
    "CLUSTER_ID"  REAL,
    "STD_SIZE_CD" REAL,
    "CONTRIB_PCT" REAL
);

-- SKU needs per store given directly
CREATE TABLE IF NOT EXISTS "REQ_STORE_SIZE_NEED" (
    "DELIVERY_ID"   REAL,
    "PROD_ID"       TEXT,
    "GEO_ID"        TEXT,
    "SRC_SIZE_CD"   REAL,
    "SKU_PROD_ID"   TEXT,
    "SIZE_NEED_QTY" REAL
);

-- Profile choices and size shares given with the request
CREATE TABLE IF NOT EXISTS "REQ_PROD_GEO_PROFILE" (
    "DELIVERY_ID"    REAL,
    "PROD_HIER_SK"   REAL,
    "PROD_ID"        TEXT,
    "GEO_HIER_SK"    REAL,
    "GEO_ID"         TEXT,
    "PROFILE_ID"     REAL,
    "CLUSTER_ID"     REAL,
    "TOTAL_SCORE"    REAL,
    "STORE_CATEGORY" TEXT,
    "NEAR_MATCH_FLG" REAL,
    "START_DT"       REAL,
    "END_DT"         REAL
);
CREATE TABLE IF NOT EXISTS "REQ_PROFILE_CLUSTER_CONTRIB" (
    "DELIVERY_ID"  REAL,
    "PROD_HIER_SK" REAL,
    "PROFILE_ID"   REAL,
    "CLUSTER_ID"   REAL,
    "SRC_SIZE_CD"  REAL,
    "STD_SIZE_CD"  REAL,
    "CONTRIB_PCT"  REAL
);

-- Profile lookup: requested style attributes, store categories, scoring weights
CREATE TABLE IF NOT EXISTS "REQ_PROD_ATTR" (
    "PROD_ID"         TEXT,
    "PROD_ATTR_NM"    TEXT,
    "PROD_ATTR_VALUE" TEXT,
    "PRIORITY"        REAL
);
CREATE TABLE IF NOT EXISTS "STORE_CATEGORY_MBR" (
    "GEO_HIER_SK"       REAL,
    "STORE_CATEGORY_ID" REAL
);
CREATE TABLE IF NOT EXISTS "REQ_PROFILE_SCORE" (
    "PROD_HIER_SK"             REAL,
    "GEO_HIER_SK"              REAL,
    "SIZE_SET_MATCH_SCORE"     REAL,
    "ATTR_MATCH_SCORE"         REAL,
    "DATE_MATCH_SCORE"         REAL,
    "HIER_MISMATCH_PENALTY"    REAL,
    "CLASSIFIED_STORE_PENALTY" REAL,
    "MIN_SCORE"                REAL
);
CREATE TABLE IF NOT EXISTS "PROFILE_SCORE_SETTING" (
    "PROD_HIER_SK"             REAL,
    "GEO_HIER_SK"              REAL,
    "SIZE_SET_MATCH_SCORE"     REAL,
    "ATTR_MATCH_SCORE"         REAL,
    "DATE_MATCH_SCORE"         REAL,
    "HIER_MISMATCH_PENALTY"    REAL,
    "CLASSIFIED_STORE_PENALTY" REAL,
    "MIN_SCORE"                REAL
);
CREATE TABLE IF NOT EXISTS "PROFILE_RELEVANT_ATTR" (
    "PROD_HIER_SK" REAL,
    "PROD_ATTR_SK" REAL,
    "PRIORITY"     REAL
);

-- Profile apply: stock use, total and geography enforcement, rounding per style
CREATE TABLE IF NOT EXISTS "REQ_PROFILE_APPLY_SETTING" (
    "PROD_HIER_SK"          REAL,
    "USE_ON_HAND_INV_FLG"   REAL,
    "USE_ON_ORDER_INV_FLG"  REAL,
    "USE_STORED_INV_FLG"    REAL,
    "ENFORCE_TOTAL_QTY_FLG" REAL,
    "ENFORCE_GEO_QTY_FLG"   REAL,
    "ROUND_TYPE"            REAL
);
CREATE TABLE IF NOT EXISTS "PROFILE_APPLY_SETTING" (
    "PROD_HIER_SK"          REAL,
    "USE_ON_HAND_INV_FLG"   REAL,
    "USE_ON_ORDER_INV_FLG"  REAL,
    "USE_STORED_INV_FLG"    REAL,
    "ENFORCE_TOTAL_QTY_FLG" REAL,
    "ENFORCE_GEO_QTY_FLG"   REAL,
    "ROUND_TYPE"            REAL
);

-- Store stock on hand and on order
CREATE TABLE IF NOT EXISTS "REQ_INVENTORY" (
    "PROD_ID"    TEXT,
    "GEO_ID"     TEXT,
    "RECEIPT_DT" REAL,
    "UNITS"      REAL
);
CREATE TABLE IF NOT EXISTS "INVENTORY_FACT" (
    "PROD_HIER_SK"    REAL,
    "GEO_HIER_SK"     REAL,
    "CLOSE_INV_UNITS" REAL
);
CREATE TABLE IF NOT EXISTS "FUTURE_RECEIPTS" (
    "PROD_HIER_SK"  REAL,
    "GEO_HIER_SK"   REAL,
    "RECEIPT_DT"    REAL,
    "RECEIPT_UNITS" REAL
);

-- DCs serving stores, vendor packs and store SKU minimums
CREATE TABLE IF NOT EXISTS "REQ_DC_STORE" (
    "DELIVERY_ID" REAL,
    "GEO_ID"      TEXT,
    "DC_GEO_ID"   TEXT
);
CREATE TABLE IF NOT EXISTS "REQ_PACK" (
    "PACK_ID"      TEXT,
    "PROD_ID"      TEXT,
    "NUM_OF_UNITS" REAL
);
CREATE TABLE IF NOT EXISTS "REQ_PACK_HIER" (
    "PACK_ID"       TEXT,
    "NUM_OF_INNERS" REAL,
    "PACK_TYPE"     REAL
);
CREATE TABLE IF NOT EXISTS "REQ_SKU_STORE_MIN" (
    "DELIVERY_ID" REAL,
    "PROD_ID"     TEXT,
    "GEO_ID"      TEXT,
    "ORDER_MIN"   REAL
);
CREATE TABLE IF NOT EXISTS "PROD_DC_STORE" (
    "PROD_HIER_SK"   REAL,
    "GEO_HIER_SK"    REAL,
    "DC_GEO_HIER_SK" REAL
);

-- Size mismatch cost breakpoints of store SKUs
CREATE TABLE IF NOT EXISTS "REQ_PROD_GEO_COST_RATE" (
    "DELIVERY_ID"       REAL,
    "PROD_HIER_SK"      REAL,
    "GEO_HIER_SK"       REAL,
    "FROM_MISMATCH_PCT" REAL,
    "COST_APPLY_PCT"    REAL,
    "LAST_SKU"          REAL
);
CREATE TABLE IF NOT EXISTS "ZANDREL_PROD_GEO_COST_RATE" (
    "DELIVERY_ID"       REAL,
    "PROD_HIER_SK"      REAL,
    "GEO_HIER_SK"       REAL,
    "FROM_MISMATCH_PCT" REAL,
    "COST_APPLY_PCT"    REAL,
    "LAST_SKU"          REAL
);

-- Pack recommendation: delivery types, settings, inner sizes, store inner handling costs
CREATE TABLE IF NOT EXISTS "REQ_PACKREC_DELIVERY_TYPE" (
    "DELIVERY_ID"      REAL,
    "DELIVERY_TYPE_ID" REAL
);
CREATE TABLE IF NOT EXISTS "REQ_PACKREC_SETTING" (
    "DELIVERY_ID"                REAL,
    "PROD_ID"                    TEXT,
    "NUM_PACK_REC_MAX"           REAL,
    "OPEN_COST_PER_INNER"        REAL,
    "OUTER_HANDLE_DSCT_RATE"     REAL,
    "SIZE_OF_OUTER_MAX"          REAL,
    "BREAK_PACKS"                REAL,
    "ALLOW_MULTI_STYLE_PACK_REC" REAL,
    "ALLOW_PRIOR_DELIVERY_PACKS" REAL,
    "USE_SHARED_PACK_CONFIGS"    REAL,
    "REC_PACK_ORDER_MIN"         REAL,
    "SUBSETTING_ATTR_NM"         TEXT,
    "NUM_VENDOR_PACK_MAX"        REAL,
    "NUM_TOTAL_PACK_MAX"         REAL,
    "ALLOW_ADDITIONAL_CONFIGS"   REAL
);
CREATE TABLE IF NOT EXISTS "REQ_PACKREC_INNER" (
    "DELIVERY_ID"   REAL,
    "PROD_ID"       TEXT,
    "SIZE_OF_INNER" REAL
);
CREATE TABLE IF NOT EXISTS "REQ_PACKREC_GEO_COST" (
    "DELIVERY_ID"       REAL,
    "PROD_ID"           TEXT,
    "GEO_ID"            TEXT,
    "SIZE_OF_INNER"     REAL,
    "INNER_HANDLE_COST" REAL
);

-- Pack master: outer and inner packs and the units of each SKU per inner
CREATE TABLE IF NOT EXISTS "PACK_DM" (
    "PACK_SK"         REAL,
    "CHILD_PACK_SK"   REAL,
    "NUMBER_OF_UNITS" REAL,
    "PACK_ID"         TEXT,
    "PACK_TYPE"       REAL,
    "PACK_LVL"        REAL,
    "ACTIVE_FLG"      REAL
);
CREATE TABLE IF NOT EXISTS "PACK_PROD" (
    "PACK_SK"         REAL,
    "PROD_HIER_SK"    REAL,
    "NUMBER_OF_UNITS" REAL
);

-- Pack type limits at stores and pack order-in limits at DCs and the vendor
CREATE TABLE IF NOT EXISTS "REQ_PACK_TYPE_CONSTR" (
    "DELIVERY_ID"   REAL,
    "GEO_HIER_SK"   REAL,
    "PACK_TYPE"     REAL,
    "PACK_TYPE_MIN" REAL,
    "PACK_TYPE_MAX" REAL
);
CREATE TABLE IF NOT EXISTS "REQ_PACK_GEO_CONSTR" (
    "DELIVERY_ID"  REAL,
    "PACK_ID"      TEXT,
    "GEO_ID"       TEXT,
    "NUM_PACK_MIN" REAL,
    "NUM_PACK_MAX" REAL,
    "PACK_TYPE"    REAL
);

-- Pack handling and opening costs, over and under penalties, markdown and lost-sale costs
CREATE TABLE IF NOT EXISTS "REQ_PACK_GEO_COST" (
    "DELIVERY_ID"            REAL,
    "PACK_ID"                TEXT,
    "GEO_HIER_SK"            REAL,
    "INNER_PACK_HANDLE_COST" REAL,
    "OUTER_PACK_HANDLE_COST" REAL,
    "OPENING_COST"           REAL
);
CREATE TABLE IF NOT EXISTS "REQ_PROD_GEO_MISMATCH" (
    "DELIVERY_ID"   REAL,
    "PROD_HIER_SK"  REAL,
    "GEO_HIER_SK"   REAL,
    "OVER_PENALTY"  REAL,
    "UNDER_PENALTY" REAL
);
CREATE TABLE IF NOT EXISTS "ZANDREL_PROD_GEO_SETTING" (
    "PROD_HIER_SK"  REAL,
    "GEO_HIER_SK"   REAL,
    "OVER_PENALTY"  REAL,
    "UNDER_PENALTY" REAL
);
CREATE TABLE IF NOT EXISTS "REQ_PROD_GEO_COST" (
    "DELIVERY_ID"    REAL,
    "PROD_HIER_SK"   REAL,
    "GEO_HIER_SK"    REAL,
    "MARKDN_COST"    REAL,
    "LOST_SALE_COST" REAL
);

-- Style and SKU order limits per delivery
CREATE TABLE IF NOT EXISTS "REQ_ORDER_QTY_CONSTR" (
    "DELIVERY_ID" REAL,
    "PROD_ID"     TEXT,
    "ORDER_MIN"   REAL,
    "ORDER_MAX"   REAL
);

-- Default handling and opening costs by pack group
CREATE TABLE IF NOT EXISTS "PACK_PACK_GROUP" (
    "PACK_SK"       REAL,
    "PACK_GROUP_ID" REAL
);
CREATE TABLE IF NOT EXISTS "PACK_GROUP_GEO_SETTINGS" (
    "PACK_GROUP_ID" REAL,
    "GEO_HIER_SK"   REAL,
    "OPENING_COST"  REAL,
    "HANDLING_COST" REAL
);

-- Results: chosen size profiles, their size shares, store SKU needs
CREATE TABLE IF NOT EXISTS "RES_PROD_GEO_PROFILE" (
    "DELIVERY_ID"    REAL,
    "PROD_ID"        TEXT,
    "GEO_ID"         TEXT,
    "PROFILE_ID"     REAL,
    "CLUSTER_ID"     REAL,
    "TOTAL_SCORE"    REAL,
    "START_DT"       REAL,
    "END_DT"         REAL,
    "NEAR_MATCH_FLG" REAL,
    "STORE_CATEGORY" TEXT,
    "REQUEST_ID"     REAL
);
CREATE TABLE IF NOT EXISTS "RES_PROFILE_CLUSTER_CONTRIB" (
    "DELIVERY_ID" REAL,
    "PROD_ID"     TEXT,
    "PROFILE_ID"  REAL,
    "CLUSTER_ID"  REAL,
    "SRC_SIZE_CD" REAL,
    "CONTRIB_PCT" REAL,
    "REQUEST_ID"  REAL
);
CREATE TABLE IF NOT EXISTS "RES_STORE_SIZE_NEED" (
    "DELIVERY_ID"   REAL,
    "PROD_ID"       TEXT,
    "GEO_ID"        TEXT,
    "SRC_SIZE_CD"   REAL,
    "SKU_PROD_ID"   TEXT,
    "SIZE_NEED_QTY" REAL,
    "REQUEST_ID"    REAL
);

-- Results: optimized pack orders, SKU quantities and costs
CREATE TABLE IF NOT EXISTS "RES_PACK_TOTAL" (
    "DELIVERY_ID"       REAL,
    "PACK_ID"           TEXT,
    "PACK_TYPE"         REAL,
    "PACK_OPEN_COST"    REAL,
    "NUM_OUTERS"        REAL,
    "NUM_OPENED_OUTERS" REAL,
    "REQUEST_ID"        REAL
);
CREATE TABLE IF NOT EXISTS "RES_PACK_GEO_QTY" (
    "DELIVERY_ID"            REAL,
    "PACK_ID"                TEXT,
    "PACK_TYPE"              REAL,
    "GEO_ID"                 TEXT,
    "OUTER_PACK_HANDLE_COST" REAL,
    "INNER_PACK_HANDLE_COST" REAL,
    "NUM_UNOPEN_OUTERS"      REAL,
    "NUM_LOOSE_INNERS"       REAL,
    "REQUEST_ID"             REAL
);
CREATE TABLE IF NOT EXISTS "RES_PROD_GEO_SIZE_QTY" (
    "DELIVERY_ID"       REAL,
    "PROD_ID"           TEXT,
    "GEO_ID"            TEXT,
    "SRC_SIZE_CD"       REAL,
    "NUM_PLANNED_ORDER" REAL,
    "NUM_OVER"          REAL,
    "NUM_UNDER"         REAL,
    "REQUEST_ID"        REAL
);
CREATE TABLE IF NOT EXISTS "RES_OPT_OBJECTIVE_VALUE" (
    "DELIVERY_ID"           REAL,
    "GEO_ID"                TEXT,
    "HANDLING_COST"         REAL,
    "MISMATCH_PENALTY_COST" REAL,
    "TOTAL_COST"            REAL,
    "REQUEST_ID"            REAL
);

-- Results: recommended packs and their DC order limits
CREATE TABLE IF NOT EXISTS "RES_PACK" (
    "PACK_ID"      TEXT,
    "PROD_ID"      TEXT,
    "NUM_OF_UNITS" REAL,
    "REQUEST_ID"   REAL
);
CREATE TABLE IF NOT EXISTS "RES_PACK_HIER" (
    "PACK_ID"       TEXT,
    "PACK_TYPE"     REAL,
    "NUM_OF_INNERS" REAL,
    "REQUEST_ID"    REAL
);
CREATE TABLE IF NOT EXISTS "RES_PACK_GEO_CONSTR" (
    "DELIVERY_ID"  REAL,
    "PACK_ID"      TEXT,
    "PACK_TYPE"    REAL,
    "GEO_ID"       TEXT,
    "NUM_PACK_MIN" REAL,
    "NUM_PACK_MAX" REAL,
    "REQUEST_ID"   REAL
);

-- Results: messages of every run, appended
CREATE TABLE IF NOT EXISTS "RES_MESSAGE" (
    "REQUEST_ID"   REAL,
    "DELIVERY_ID"  REAL,
    "PROD_ID"      TEXT,
    "GEO_ID"       TEXT,
    "MESSAGE_SK"   REAL,
    "MESSAGE_TEXT" TEXT
);
