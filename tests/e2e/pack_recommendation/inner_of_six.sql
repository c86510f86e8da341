-- Only inners of 6 units: every recommended outer holds 4 inners (24
-- units), so the minimum order of 10 inners needs 3 outers.
DELETE FROM REQ_PACKREC_INNER WHERE SIZE_OF_INNER = 12;
DELETE FROM REQ_PACKREC_GEO_COST WHERE SIZE_OF_INNER = 12;
