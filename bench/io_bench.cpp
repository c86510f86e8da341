// Reading and writing tables through the module's table layer, against a
// SQLite library on disk: the cost every input reader and result writer pays.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "base.h"
#include "io_adapters.h"
#include "module_runner.h"
#include "request.h"
#include "test_host.h"
#include "workflow_manager.h"

namespace {

// This must equal the bound in the recursive insert below; BM_ImportTable reports an error
// whenever it reads a different number of rows.
constexpr int kRows = 1000000;

const std::string &library()
{
    // A function-local static, so the database is built once per process and shared by every
    // benchmark. BIG gets 1,000,000 rows: C cycles through 997 store names, D through 13 values, E
    // is NULL throughout, and F cycles through 89 names.
    static std::string path = [] {
        std::string p = zdl::test::scratch_path("io_bench.db");
        zdl::test::exec(p,
                        "CREATE TABLE BIG (A REAL, B REAL, C TEXT, D REAL, E REAL, F TEXT);"
                        "CREATE TABLE OUT (A REAL, B REAL, C TEXT, D REAL, E REAL, F TEXT);"
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000)"
                        " INSERT INTO BIG SELECT i, i * 0.5, 'STORE' || (i % 997), i % 13, NULL, 'SKU' || (i % 89) FROM n;");
        return p;
    }();
    return path;
}

// One context serves both callbacks: reading uses sum, chars and pool, while writing uses only
// rows.
struct Sink {
    double sum = 0;
    int64_t chars = 0;
    pool_handle pool = nullptr;
    int rows = 0;
};

void read_row(void *context, zdl_table *handle, io_table_info *info)
{
    Sink *s = static_cast<Sink *>(context);
    s->sum += io_get_int(handle, info, 0) + io_get_double(handle, info, 1) + io_get_int(handle, info, 3);
    double e = io_get_double(handle, info, 4);
    // Only e == e is false for a NaN, so a NaN read from column E is left out of the checksum.
    if (e == e) s->sum += e;
    char *c = io_get_string(handle, info, 2, s->pool, 33);
    char *f = io_get_string(handle, info, 5, s->pool, 33);
    s->chars += wzstlen(c) + wzstlen(f);
    // Each string is freed as soon as it is measured, so the pool does not grow over a million
    // rows.
    BASE_FREE(s->pool, c, 34);
    BASE_FREE(s->pool, f, 34);
}

void write_rows(void *context, zdl_table *handle, io_table_info *info)
{
    Sink *s = static_cast<Sink *>(context);
    // The table is emptied first, so every iteration leaves exactly rows rows in OUT rather than
    // adding to the last run's.
    io_empty_table(handle);
    for (int i = 0; i < s->rows; ++i) {
        io_set_int(handle, info, 0, i);
        io_set_double(handle, info, 1, i * 0.25);
        io_set_string(handle, info, 2, "STORE_0042");
        io_set_int(handle, info, 3, i % 13);
        io_set_double(handle, info, 4, 1.5);
        io_set_string(handle, info, 5, "SKU_17");
        io_write_row(handle);
    }
}

struct Bench {
    zdl::test::TestHost host;
    workflow_manager *wm;
    Bench()
    {
        host.kernel().tables().map_library("BENCH", library());
        wm = new_workflow_manager();
        // libref is an 8-byte blank-padded field with no terminator; it names the library mapped
        // just above.
        std::memcpy(wm->libref, "BENCH   ", 8);
    }
    ~Bench() { workflow_manager_delete_pools(wm); }
};

void BM_ImportTable(benchmark::State &state)
{
    Bench b;
    io_table_info info = {"BIG", 6, {"A", "B", "C", "D", "E", "F"}, read_row, {0}};
    for (auto _ : state) {
        Sink sink;
        sink.pool = b.wm->request->pool;
        int32_t rows = 0;
        bool stopped = b.host.run([&] { io_import_table(&sink, b.wm, &info, &rows); });
        if (stopped || rows != kRows) state.SkipWithError("import failed");
        // Using the sum keeps the reads from being optimized away.
        benchmark::DoNotOptimize(sink.sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ImportTable)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportTable(benchmark::State &state)
{
    Bench b;
    io_table_info info = {"OUT", 6, {"A", "B", "C", "D", "E", "F"}, write_rows, {0}};
    for (auto _ : state) {
        Sink sink;
        // The number of rows to write comes from the benchmark argument, and the same value is
        // counted as items below.
        sink.rows = static_cast<int>(state.range(0));
        bool stopped = b.host.run([&] { io_export_table(&sink, b.wm, &info); });
        if (stopped) state.SkipWithError("export failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExportTable)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
