-- Delivery 1 allows no recommended and no vendor packs (maxima 0, 0, -1)
-- and no packs of earlier deliveries: the group's packs are withdrawn from
-- the delivery and nothing is recommended for it.
UPDATE REQ_PACKREC_SETTING SET NUM_PACK_REC_MAX = 0, NUM_VENDOR_PACK_MAX = 0, NUM_TOTAL_PACK_MAX = -1,
  ALLOW_PRIOR_DELIVERY_PACKS = 0 WHERE DELIVERY_ID = 1;
