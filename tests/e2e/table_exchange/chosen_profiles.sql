-- Added to profile_model.sql for the tests of profiles chosen in advance.
-- Style A at stores 30 and 31 in delivery 7 asking for sizes 3 and 4 at
-- store 30 and only size 3 at 31; style B at 31 asking for size 3.
-- Library profile 5 of style A: cluster 1 holds store 30 and splits 93 and
-- 94 half and half; its average cluster 0 (of an unknown store 999) is all
-- 93. The test adds the REQ_PROD_GEO_PROFILE rows it is about.
INSERT INTO REQ_PROD_GEO VALUES (7,10,30,5,NULL,NULL),(7,10,31,5,NULL,NULL),(7,11,31,5,NULL,NULL);
INSERT INTO REQ_PROD_SIZE VALUES (7,'STYLE-A','S30',3),(7,'STYLE-A','S30',4),(7,'STYLE-A','S31',3),
 (7,'STYLE-B','S31',3);
INSERT INTO PROFILE VALUES (5,10,'five',100,30000,90,-1);
INSERT INTO PROFILE_CLUSTER VALUES (5,1,30,0),(5,0,999,0);
INSERT INTO PROFILE_CLUSTER_CONTRIB VALUES (5,1,93,0.5),(5,1,94,0.5),(5,0,93,1.0);
