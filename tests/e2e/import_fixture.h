// A small request for the import tests: settings, the two hierarchies,
// sizes, attributes and deliveries, with the request type given. Each test
// adds the rows it is about, often with a deliberate fault.
#pragma once

#include <string>
#include <vector>

#include "module_runner.h"
#include "small_model.h"

namespace zdl::test::import {

// The settings and one request of the given type over the small model of
// tests/support/small_model.h.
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
           small_model_sql();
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
