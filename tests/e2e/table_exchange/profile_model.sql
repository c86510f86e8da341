-- The model of the in-process profile import tests.
--
-- Products: 1 top, 2 department, 10 and 11 styles (their own children),
-- SKUs 100 and 101 (sizes 3 and 4) of style 10, 110 (size 3) of style 11.
-- Geography: 1 chain, 2 region, 30 and 31 stores (their own children).
-- Sizes 3 and 4 translate to 93 and 94 at the department. Deliveries 7
-- and 8.
INSERT INTO ATTRIBUTE_KEYS VALUES (5, 'SIZE_CD', 'N');
INSERT INTO T_PRODUCT_DM VALUES (1,'ALL',1),(2,'DEPT',2),(10,'STYLE-A',3),(11,'STYLE-B',3),
 (100,'A-3',4),(101,'A-4',4),(110,'B-3',4);
INSERT INTO T_PROD_HIER_ASSOC_DM VALUES (2,1,2,1),(10,2,3,2),(11,2,3,2),(10,1,3,1),(11,1,3,1),
 (10,10,3,3),(11,11,3,3),(100,10,4,3),(101,10,4,3),(110,11,4,3),(100,2,4,2),(101,2,4,2),(110,2,4,2);
INSERT INTO T_GEOGRAPHY_DM VALUES (1,'CHAIN',1,1),(2,'EAST',2,1),(30,'S30',3,1),(31,'S31',3,1);
INSERT INTO T_GEO_HIER_ASSOC_DM VALUES (2,1,2,1),(30,2,3,2),(31,2,3,2),(30,1,3,1),(31,1,3,1),
 (30,30,3,3),(31,31,3,3);
INSERT INTO T_SIZE_TRANSLATION VALUES (2,3,93),(2,4,94);
INSERT INTO PRODUCT_ATTRIBUTES VALUES (100,5,'3',0),(101,5,'4',0),(110,5,'3',0);
INSERT INTO REQ_DELIVERY VALUES (7, 20000, 0), (8, 20010, 0);
