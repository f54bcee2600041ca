/*
 * Chooses the backend callers get: the one an installed factory makes, otherwise a combined one
 * over cameras and scanners. The combined backend joins the device lists of its sources and passes
 * each id on to the source it belongs to.
 */
#include "browser/devices/system_acquisition.h"

#include <utility>
#include <vector>

namespace woc {

namespace {

TAcquisitionBackendFactory& Factory()
{
    static TAcquisitionBackendFactory factory;
    return factory;
}

// The sources one after the other; an id goes to the source whose prefix it carries.
class TCombinedBackend : public IAcquisitionBackend {
public:
    TCombinedBackend()
    {
        m_sources.push_back({QByteArrayLiteral("gphoto2:"), MakeGPhotoBackend()});
        m_sources.push_back({QByteArrayLiteral("sane:"), MakeSaneBackend()});
    }
    std::vector<TDevicePropertySet> EnumDeviceInfo() override
    {
        std::vector<TDevicePropertySet> all;
        for (auto& source : m_sources) {
            // A source may be null; its devices are then left out and its ids find no taker.
            if (!source.second)
                continue;
            for (auto& device : source.second->EnumDeviceInfo())
                all.push_back(std::move(device));
        }
        return all;
    }
    std::unique_ptr<IAcquisitionItem> CreateDevice(const QByteArray& id) override
    {
        for (auto& source : m_sources) {
            // The id is passed on with its prefix, which the source expects and strips itself.
            if (source.second && id.startsWith(source.first))
                return source.second->CreateDevice(id);
        }
        return nullptr;
    }

private:
    std::vector<std::pair<QByteArray, std::unique_ptr<IAcquisitionBackend>>> m_sources;
};

} // namespace

void SetAcquisitionBackendFactory(TAcquisitionBackendFactory factory)
{
    // Affects only backends made from now on.
    Factory() = std::move(factory);
}

std::unique_ptr<IAcquisitionBackend> MakeSystemAcquisitionBackend()
{
    if (Factory())
        return Factory()();
    return std::make_unique<TCombinedBackend>();
}

} // namespace woc
