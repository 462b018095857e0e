#include "support/site_settings.h"

namespace lumora::test {

Settings PointedAt(const std::string& base) {
    Settings settings = DefaultSettings();
    for (auto& siteBase : settings.siteBase) siteBase = base;
    settings.hostGapMs = 0;  // loopback tests read at full speed
    return settings;
}

}  // namespace lumora::test
