#include "report/wzvars.hpp"

#include "platform/os.hpp"
#include "report/wzlists.hpp"
#include "support/mvxerr.hpp"

namespace mvx::report {

void Get_JZvariable(const std::string& name, const std::string&, int32_t, VariableValue& out) {
    out = VariableValue{};
    // The lists of workzone.dat; the records of zone.inf, the journals and
    // the batches are read here once their readers are built in.
    if (name == "WZ_TPLIST")
        load_toolpath_list(out);
    else if (name == "WZ_BALIST")
        load_batch_list(out);
    if (gen().debug_mode >= 2 && out.count != 0)
        plat::console_out(sformat("Get_JZvariable (%s) : %s [%d valeurs]\n", name.c_str(),
                                  tpvars::value_type_name(out.type), out.count));
}

}  // namespace mvx::report
