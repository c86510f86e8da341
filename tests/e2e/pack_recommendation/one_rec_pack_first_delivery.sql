-- Delivery 1 allows one recommended pack per style. The heuristic's pack
-- and the candidate packs then outnumber the limit, so the purchase-order
-- MILP chooses which recommended pack it orders instead of having to order
-- every one of them at its minimum of 10 inners.
UPDATE REQ_PACKREC_SETTING SET NUM_PACK_REC_MAX = 1 WHERE DELIVERY_ID = 1;
