-- Added to the example request: its bulk packs are withdrawn, so the
-- stores can be served only by the prepacks (9 units per inner of
-- TEE_CREW, 8 of TEE_VNECK).
DELETE FROM REQ_PACK WHERE PACK_ID LIKE 'BK_%';
DELETE FROM REQ_PACK_HIER WHERE PACK_ID LIKE 'BK_%';
DELETE FROM REQ_PACK_GEO_COST WHERE PACK_ID LIKE 'BK_%';
