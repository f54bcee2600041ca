// The lab's input rules in any stored form: the global rule file (rules as the children of the
// document element) and the regional settings file (rules inside each "region"), each rule then
// used on a few typed values.
#include "fuzz/fuzz_target.h"

#include "app/order/input_validation.h"
#include "foundation/xml/xml_doc.h"

#include <QString>

namespace {

void UseRules(const woc::TValidatableFieldsList& rules)
{
    for (int i = 0; i < rules.Count(); ++i) {
        QByteArray message;
        for (const char* value : {"", "12345", "eva@example.org", "\xEF\xBB\xBF\xC3\xA4\xC3\xB6 7"})
            (void)woc::ValidateFieldValue(value, rules.Get(i), message);
        char16_t key = u'a';
        (void)woc::FilterKeyPressChar(key, rules.Get(i)->Mode);
    }
    (void)woc::MatchesRegionalZipPattern(QStringLiteral("2010"), &rules);
}

} // namespace

WOC_FUZZ_TARGET(input_validation)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const std::unique_ptr<woc::TXMLDocument> document = woc::fuzz::ReadDataFileDocument(data, size);
    if (!document)
        return 0;
    // A damaged length or Boolean takes its default: the rules are read at start, and no value of
    // the lab's files may end it, so any exception here is a finding.
    UseRules(*woc::ReadValidationRules(*document));
    const woc::TXMLNode root = document->DocumentElement();
    if (root) {
        for (const woc::TXMLNode& region : root.ChildNodes())
            UseRules(woc::TValidatableFieldsList(region.ChildNodes()));
    }
    return 0;
}
