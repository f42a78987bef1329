/*
 * Makes containers through one replaceable factory held for the whole program; while none is
 * installed, the container made has no size or data and its insert dialog raises Exception.
 */
#include "platform/OleContainer.h"

#include "platform/Exception.h"

const char* const OleUnavailableMessage =
    "Objects of other programs cannot be inserted on this system. Embedded objects in opened files are kept "
    "and saved unchanged.";

namespace {

class TNoOleContainer : public TOleContainer {
public:
    bool InsertObjectDialog() override { throw Exception(OleUnavailableMessage); }
    int Width() const override { return 0; }
    int Height() const override { return 0; }
    std::vector<uint8_t> ObjectData() const override { return {}; }
};

TOleContainerFactory& Installed()
{
    // Built on the first call, so a factory can be installed even during static initialisation.
    static TOleContainerFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<TOleContainer> CreateOleContainer()
{
    if (Installed()) return Installed()();
    return std::make_unique<TNoOleContainer>();
}

TOleContainerFactory SetOleContainerFactory(TOleContainerFactory Factory)
{
    TOleContainerFactory previous = std::move(Installed());
    Installed() = std::move(Factory);
    return previous;
}
