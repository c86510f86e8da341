-- The small planning model most loader tests start from.
--
-- Products: 1 top, 2 department (COLOR red), 10 and 11 styles, 100-102 the
-- SKUs of style 10 (sizes 1, 2, 3; 2 and 3 are both standard size 92, from
-- two vendors), 110 the SKU of style 11 (size 1). Geography: 1 chain, 2
-- region, stores S30 and S31, DC40. Styles and stores are their own
-- children, so rows given at those levels reach them. Deliveries 7 and 8.
-- Attribute keys are left to the caller (5 SIZE_CD, 6 VENDOR, 7 COLOR are
-- the ones these rows use).
INSERT INTO T_PRODUCT_DM VALUES (1,'ALL',1),(2,'DEPT',2),(10,'STYLE-A',3),(11,'STYLE-B',3),
 (100,'A-S',4),(101,'A-M-V1',4),(102,'A-M-V2',4),(110,'B-S',4);
INSERT INTO T_PROD_HIER_ASSOC_DM VALUES (2,1,2,1),(10,2,3,2),(11,2,3,2),(10,1,3,1),(11,1,3,1),
 (10,10,3,3),(11,11,3,3),
 (100,10,4,3),(101,10,4,3),(102,10,4,3),(110,11,4,3),(100,2,4,2),(101,2,4,2),(102,2,4,2),(110,2,4,2);
INSERT INTO T_GEOGRAPHY_DM VALUES (1,'CHAIN',1,1),(2,'EAST',2,1),(30,'S30',3,1),(31,'S31',3,1),
 (40,'DC40',2,2);
INSERT INTO T_GEO_HIER_ASSOC_DM VALUES (2,1,2,1),(30,2,3,2),(31,2,3,2),(30,1,3,1),(31,1,3,1),
 (30,30,3,3),(31,31,3,3);
INSERT INTO T_SIZE_TRANSLATION VALUES (2,1,91),(2,2,92),(2,3,92),(2,4,94);
INSERT INTO PRODUCT_ATTRIBUTES VALUES (100,5,'1',0),(101,5,'2',0),(102,5,'3',0),(110,5,'1',0),
 (101,6,'v1',0),(102,6,'v2',0),(2,7,'red',0);
INSERT INTO REQ_DELIVERY VALUES (7, 20000, 0), (8, 20010, 1);
