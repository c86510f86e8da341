// A request whose tables come from a small library: the readers run in
// process, through the table layer, one table at a time, and the test looks
// at the model and the stored messages afterwards.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "data_loader_in.h"
#include "module_runner.h"
#include "small_model.h"
#include "test_model_builder.h"

namespace zdl::test {

typedef io_table_info *(*loader_descriptor_fn)(io_table_info *);

// Products: 1 top, 2 department, 10 and 11 styles, 100-102 SKUs of style
// 10 (101 and 102 share a size from two vendors), 110 a SKU of style 11.
// Geography: 1 chain, 2 region, 30 and 31 stores, 40 a DC. Every style
// and store is its own child, so rows at those levels reach them.
inline std::string loader_model_sql()
{
    return std::string("INSERT INTO ATTRIBUTE_KEYS VALUES (5, 'SIZE_CD', 'N'), (6, 'VENDOR', 'C'), (7, 'COLOR', 'C');") +
           small_model_sql();
}

class Loader : public ModelBuilder {
public:
    explicit Loader(const std::string &name, const std::string &sql)
        : ModelBuilder(ModelSetup().levels(3, 4, 3).max_msgs(100))
    {
        path_ = make_library(name, sql);
        host.kernel().tables().map_library("UT", path_);
        std::memcpy(wm->libref, "UT      ", 8);
        o->size_trans_prod_lvl = 2;
        o->use_std_size_cd = 0;
        std::strcpy(size_attr_, "SIZE_CD");
        std::strcpy(vendor_attr_, "VENDOR");
        o->src_size_attr = size_attr_;
        o->vendor_attr = vendor_attr_;
        io_table_info info;
        io_import_table(o, wm, init_imp_attributes(&info), nullptr);
    }

    // Sets the run flags and type code of a request type.
    void type(int code)
    {
        static const int flags[REQ_TYPE_COUNT][6] = {
            {1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 1, 1, 0, 0, 0}, {0, 1, 1, 1, 1, 0}, {0, 0, 0, 0, 1, 0},
            {0, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 0, 1}, {0, 1, 1, 0, 0, 1},
        };
        r->req_type = code;
        o->run_pss = flags[code][0];
        o->run_plk = flags[code][1];
        o->run_lkd = flags[code][2];
        o->run_ldo = flags[code][3];
        o->run_opt = flags[code][4];
        o->run_rec = flags[code][5];
    }

    // Reads one table; returns its row count.
    int load(loader_descriptor_fn init)
    {
        io_table_info info;
        int32_t rows = 0;
        io_import_table(r, wm, init(&info), &rows);
        return rows;
    }
    void load_all(std::initializer_list<loader_descriptor_fn> inits)
    {
        for (loader_descriptor_fn f : inits) load(f);
    }
    // The hierarchy, translations, attributes and deliveries.
    void load_model()
    {
        load_all({init_imp_products, init_imp_product_hierarchy, init_imp_geos, init_imp_geography_hierarchy,
                  init_imp_size_translation, init_imp_product_attr, init_imp_delivery});
    }

    std::string message_text(int i) const { return text(i); }

private:
    std::string path_;
    char size_attr_[16];
    char vendor_attr_[16];
};

}  // namespace zdl::test
