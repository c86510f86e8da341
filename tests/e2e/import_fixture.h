// A small request for the import tests: settings, the two hierarchies,
// sizes, attributes and deliveries, with the request type given. Each test
// adds the rows it is about, often with a deliberate fault.
#pragma once

#include <string>
#include <vector>

#include "module_runner.h"

namespace zdl::test::import {

// Products: 1 top, 2 department (COLOR red), 10 and 11 styles, 100-102 the
// SKUs of style 10 (sizes 1, 2, 3; 2 and 3 are both standard size 92, from
// two vendors), 110 the SKU of style 11 (size 1). Geography: 1 chain, 2
// region, stores S30 and S31, DC40. Styles and stores are their own
// children. Deliveries 7 and 8.
inline std::string request_sql(const std::string &type, const std::string &request_extra = "")
{
    return "INSERT INTO GLOBAL_SETTING VALUES ('GEO_PROD_LOW_DATA_LVL_SIZE','1'),('SIZE_TRANSLATION_PROD_LVL','2'),"
           "('ALLOCATION_PROD_LVL','3'),('SRC_SIZE_CD_ATTR','SIZE_CD'),('VENDOR_ATTR','VENDOR'),"
           "('ENFORCE_TOTAL_QTY_METHOD','0'),('MISMATCH_RATE_DEFAULT','1'),('ALLOW_MULTI_STYLE_PACK_REC','0'),"
           "('NUM_OF_MESSAGES_PER_TYPE','100');"
           "INSERT INTO DATA_LVL VALUES (1, 4, 3);"
           "INSERT INTO ATTRIBUTE_KEYS VALUES (5,'SIZE_CD','N'),(6,'VENDOR','C'),(7,'COLOR','C'),(8,'FABRIC','C');"
           "INSERT INTO REQUEST (REQUEST_ID, REQUEST_TYPE, SCENARIO_CD, OPT_ALGORITHM_CD, OPT_GEO_RESULT_CD,"
           " USE_ADAPTER_FLG, USE_STD_SIZE_CD_FLG, MISMATCH_PENALTY_FACTOR, HANDLING_COST_FACTOR,"
           " OVER_PENALTY_FACTOR, UNDER_PENALTY_FACTOR, ADJUST_ORDER_QTY_MIN_FLG, ADJUST_ORDER_QTY_MAX_FLG,"
           " USE_PROFILE_ATTR_FLG, USE_GROSS_NEEDS_FLG, ALLOW_NEAR_MATCH_FLG)"
           " VALUES (77, '" + type + "', 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, 1, 0);" + request_extra +
           "INSERT INTO T_PRODUCT_DM VALUES (1,'ALL',1),(2,'DEPT',2),(10,'STYLE-A',3),(11,'STYLE-B',3),"
           " (100,'A-S',4),(101,'A-M-V1',4),(102,'A-M-V2',4),(110,'B-S',4);"
           "INSERT INTO T_PROD_HIER_ASSOC_DM VALUES (2,1,2,1),(10,2,3,2),(11,2,3,2),(10,1,3,1),(11,1,3,1),"
           " (10,10,3,3),(11,11,3,3),"
           " (100,10,4,3),(101,10,4,3),(102,10,4,3),(110,11,4,3),(100,2,4,2),(101,2,4,2),(102,2,4,2),(110,2,4,2);"
           "INSERT INTO T_GEOGRAPHY_DM VALUES (1,'CHAIN',1,1),(2,'EAST',2,1),(30,'S30',3,1),(31,'S31',3,1),"
           " (40,'DC40',2,2);"
           "INSERT INTO T_GEO_HIER_ASSOC_DM VALUES (2,1,2,1),(30,2,3,2),(31,2,3,2),(30,1,3,1),(31,1,3,1),"
           " (30,30,3,3),(31,31,3,3);"
           "INSERT INTO T_SIZE_TRANSLATION VALUES (2,1,91),(2,2,92),(2,3,92),(2,4,94);"
           "INSERT INTO PRODUCT_ATTRIBUTES VALUES (100,5,'1',0),(101,5,'2',0),(102,5,'3',0),(110,5,'1',0),"
           " (101,6,'v1',0),(102,6,'v2',0),(2,7,'red',0);"
           "INSERT INTO REQ_DELIVERY VALUES (7, 20000, 0), (8, 20010, 1);";
}

inline ModuleRunner &runner() { return ModuleRunner::shared(); }

inline RunResult run_on(const std::string &name, const std::string &path, const std::string &options = "")
{
    runner().map(name, path);
    return runner().run("PROC ZANDREL LIB=" + name + " " + options + ";");
}

// RES_MESSAGE rows as "number|delivery|product|geography", in the order written.
inline std::vector<std::string> message_rows(const std::string &lib)
{
    return query(lib, "SELECT CAST(MESSAGE_SK AS INTEGER) || '|' || CAST(DELIVERY_ID AS INTEGER) || '|' || PROD_ID"
                      " || '|' || GEO_ID FROM RES_MESSAGE ORDER BY rowid");
}

// The message numbers among `wanted`, in the order written.
inline std::vector<int> messages_among(const std::string &lib, const std::vector<int> &wanted)
{
    std::vector<int> out;
    for (const std::string &n : query(lib, "SELECT CAST(MESSAGE_SK AS INTEGER) FROM RES_MESSAGE ORDER BY rowid"))
        for (int w : wanted)
            if (std::stoi(n) == w) out.push_back(w);
    return out;
}

inline std::vector<std::string> message_texts(const std::string &lib, int number)
{
    return query(lib, "SELECT MESSAGE_TEXT FROM RES_MESSAGE WHERE CAST(MESSAGE_SK AS INTEGER) = " +
                          std::to_string(number) + " ORDER BY rowid");
}

}  // namespace zdl::test::import
