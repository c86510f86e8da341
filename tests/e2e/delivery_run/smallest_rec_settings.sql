-- Added to the example request: the example as a recommending request with
-- the smallest settings for the department in delivery 1: at most 2
-- recommended packs, outers of at most 12 units, inners of 4 units handled
-- at 0.2 throughout the chain.
UPDATE REQUEST SET REQUEST_TYPE = 'REC';
INSERT INTO REQ_PACKREC_SETTING VALUES (1,'WOMENS_TOPS',2,NULL,NULL,12,0,0,0,0,-1,'',-1,-1,0);
INSERT INTO REQ_PACKREC_INNER VALUES (1,'WOMENS_TOPS',4);
INSERT INTO REQ_PACKREC_GEO_COST VALUES (1,'WOMENS_TOPS','CHAIN',4,0.2);
