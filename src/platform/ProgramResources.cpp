#include "platform/ProgramResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be named outside any namespace.
static void registerProgramResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace tarvex {

void ensureProgramResources()
{
    static const bool registered = [] {
        registerProgramResources();
        return true;
    }();
    (void)registered;
}

} // namespace tarvex
