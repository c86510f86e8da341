-- Added to the example request: scenario 1, geography result code 2.
-- Every pack is offered at both DCs; in the first delivery each
-- DC may buy at most one outer of the crew-neck prepack and must buy two
-- outers of the medium crew-neck bulk pack.
UPDATE REQUEST SET SCENARIO_CD = 1, OPT_GEO_RESULT_CD = 2;
INSERT INTO REQ_PACK_GEO_CONSTR (DELIVERY_ID, PACK_ID, GEO_ID, NUM_PACK_MIN, NUM_PACK_MAX, PACK_TYPE)
 SELECT dl.DELIVERY_ID, h.PACK_ID, g.GEO_ID,
 CASE WHEN dl.DELIVERY_ID = 1 AND h.PACK_ID = 'BK_TEE_CREW_M' THEN 2 ELSE 0 END,
 CASE WHEN dl.DELIVERY_ID = 1 AND h.PACK_ID = 'PP_TEE_CREW' THEN 1 ELSE 1000 END,
 h.PACK_TYPE FROM REQ_PACK_HIER h CROSS JOIN REQ_DELIVERY dl
 CROSS JOIN (SELECT 'DC_EAST' AS GEO_ID UNION ALL SELECT 'DC_WEST') g;
