-- Added to the example request: scenario 2 (the DC split), geography
-- result code 2, and a vendor limit of 0 to 1000 outers per pack and
-- delivery at the top of the geography.
UPDATE REQUEST SET SCENARIO_CD = 2, OPT_GEO_RESULT_CD = 2;
INSERT INTO REQ_PACK_GEO_CONSTR (DELIVERY_ID, PACK_ID, GEO_ID, NUM_PACK_MIN, NUM_PACK_MAX, PACK_TYPE)
 SELECT dl.DELIVERY_ID, h.PACK_ID, 'CHAIN', 0, 1000, h.PACK_TYPE FROM REQ_PACK_HIER h CROSS JOIN REQ_DELIVERY dl;
