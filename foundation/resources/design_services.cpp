/*
 * Keeps three process-wide pointers to objects that a higher library installs, each with a setter
 * that replaces the pointer and a getter that may give nullptr. Installing takes no ownership, so
 * an object has to be removed here before it is destroyed. ReportDesignError chooses between the
 * installed reporter and the log.
 */
#include "foundation/resources/design_services.h"

#include "foundation/log/log.h"

namespace woc {

namespace {

// Main thread only, as the manager itself.
IStyleRegistry* g_styleRegistry = nullptr;
IFormLayoutList* g_formLayouts = nullptr;
IDesignErrorReporter* g_errorReporter = nullptr;

} // namespace

void SetStyleRegistry(IStyleRegistry* registry)
{
    g_styleRegistry = registry;
}

IStyleRegistry* GetStyleRegistry()
{
    return g_styleRegistry;
}

void SetFormLayoutList(IFormLayoutList* list)
{
    g_formLayouts = list;
}

IFormLayoutList* GetFormLayoutList()
{
    return g_formLayouts;
}

void SetDesignErrorReporter(IDesignErrorReporter* reporter)
{
    g_errorReporter = reporter;
}

IDesignErrorReporter* GetDesignErrorReporter()
{
    return g_errorReporter;
}

void ReportDesignError(const QByteArray& format, const TVarRecArray& args)
{
    if (g_errorReporter) {
        g_errorReporter->ReportDesignError(format, args);
        return;
    }
    LogWide(QStringLiteral("Design error: ") + FormatUtf8ToWide(format, args));
}

} // namespace woc
