/*
 * The module's binding to the host: the two exports and the static records
 * through which the host finds the procedure and its entry.
 */
#include <cstddef>
#include <cstring>

#include "entry/zandrel.h"
#include "host/host.h"

namespace {

struct procedure_record {
    char host_fields[24];
    char name[8]; /* "zandrel " */
    char reserved[8];
    void (*entry)(void);
    char more_host_fields[32];
};
static_assert(sizeof(procedure_record) == ZDL_PROC_RECORD_SIZE, "procedure record layout");
static_assert(offsetof(procedure_record, name) == ZDL_PROC_NAME_OFFSET, "procedure name offset");
static_assert(offsetof(procedure_record, entry) == ZDL_PROC_ENTRY_OFFSET, "procedure entry offset");

struct procedure_list {
    const procedure_record *first;
    const void *end; /* a null word ends the list */
};
static_assert(sizeof(procedure_list) == 16, "procedure list layout");

struct image_information {
    char key[sizeof(ZDL_IMAGE_KEY)]; /* NUL-terminated "QEN_Image_Information=" */
    char host_fields[ZDL_IMAGE_PCNS_OFFSET - sizeof(ZDL_IMAGE_KEY)];
    const procedure_list *pcns;
    char more_host_fields[16];
};
static_assert(sizeof(image_information) == ZDL_IMAGE_INFO_SIZE, "image record layout");
static_assert(offsetof(image_information, pcns) == ZDL_IMAGE_PCNS_OFFSET, "procedure list offset");

const procedure_record pcn_ZANDREL = {{0}, {'z', 'a', 'n', 'd', 'r', 'e', 'l', ' '}, {0}, zandrel, {0}};
const procedure_list mcn_pcns = {&pcn_ZANDREL, nullptr};
const image_information vi_mcn = {ZDL_IMAGE_KEY, {0}, &mcn_pcns, {0}};

/* Identification of this build in the host's version-record size. */
struct version_record {
    char text[ZDL_VERSION_RECORD_SIZE];
};
const version_record module_version = {"ZANDREL procedure module, boundary version 1"};

}  // namespace

extern "C" ZDL_EXPORT const zdl_boundary zdl_module_boundary = {ZDL_HOST_API_VERSION, sizeof(zdl_kernel)};

extern "C" ZDL_EXPORT void *mcn_main(void *control_block, void *second_anchor)
{
    const zdl_control_block *cb = static_cast<const zdl_control_block *>(control_block);
    /* A kernel of another boundary version or size has its services where
     * this build does not look for them: calling any of them (even the log)
     * could land anywhere, so the module does not bind and lists nothing. */
    if (cb && cb->kernel &&
        (cb->kernel->version != ZDL_HOST_API_VERSION || cb->kernel->size != sizeof(zdl_kernel)))
        return nullptr;
    v_global_gcb_anchor = control_block;
    v_global_pidb_anchor = second_anchor;
    Exported_HQHandle = cb ? cb->kernel : nullptr;
    himodcn();
    return const_cast<image_information *>(&vi_mcn);
}

extern "C" ZDL_EXPORT void hqvercn1(void *buffer)
{
    if (buffer) std::memcpy(buffer, &module_version, sizeof(module_version));
}
