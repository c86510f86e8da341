-- Three stores of the east region only: the candidate-pack and
-- purchase-order MILPs stay small enough to end on their gap, well within
-- the time limit, so two runs give the same answer.
DELETE FROM REQ_PROD_GEO WHERE GEO_HIER_SK NOT IN (200, 201, 202);
DELETE FROM REQ_STORE_SIZE_NEED WHERE GEO_ID NOT IN ('STORE_001', 'STORE_002', 'STORE_003');
DELETE FROM REQ_DC_STORE WHERE GEO_ID NOT IN ('STORE_001', 'STORE_002', 'STORE_003');
