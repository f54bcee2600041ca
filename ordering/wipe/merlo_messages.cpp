/*
 * Writes the login request and reads the login service's answers. A request gets its root element
 * on construction and its content from Build, so the fields have to be set before that call. An
 * answer is parsed and its error element read on construction, and Parse then takes the login
 * details from the same document.
 */
#include "ordering/wipe/merlo_messages.h"

#include "foundation/errors/woc_error.h"
#include "foundation/xml/app_info.h"
#include "foundation/xml/xml_dom.h"
#include "ordering/wipe/wipe_protocol_config.h"

namespace woc {

namespace {

void AddIfNotEmpty(TXMLDoc& doc, const TXMLNode& node, const char* name, const QByteArray& value)
{
    if (!value.isEmpty())
        doc.AddAttribute(node, name, QString::fromUtf8(value));
}

// The first child element of the name, or none.
TXMLNode ChildElement(const TXMLNode& parent, const QByteArray& name)
{
    // Looks at direct children only, so an element of the same name deeper in the answer is not
    // found. The empty node returned at the end tests as false.
    for (int i = 0; i < parent.ChildCount(); ++i) {
        const TXMLNode child = parent.Child(i);
        if (child.IsElement() && child.NodeName() == name)
            return child;
    }
    return {};
}

} // namespace

TMerloRequest::TMerloRequest(const QByteArray& rootName)
{
    Document->SetEncoding("UTF-8");
    Root = Document->AddChild(rootName);
}

TMerloLoginRequest::TMerloLoginRequest() : TMerloRequest("login_request") {}

void TMerloLoginRequest::Build()
{
    // The version is the number 1.0 as the general float-to-text conversion writes it.
    AddAttribute(Root, "protocol_version", QStringLiteral("1"));
    AddAttribute(Root, "client_id", QString::fromUtf8(QByteArray(kWIPEClientName) + GetAppInfo().FileVersion));
    if (OperatorID != 0)
        AddAttribute(Root, "operator_id", QString::number(OperatorID));
    // The user and locale elements are written even when all their attributes are left out.
    const TXMLNode user = AddElement(Root, "user", {});
    AddIfNotEmpty(*this, user, "name", User.Name);
    AddIfNotEmpty(*this, user, "password", User.Password);
    const TXMLNode locale = AddElement(Root, "locale", {});
    AddIfNotEmpty(*this, locale, "country", Locale.Country);
    AddIfNotEmpty(*this, locale, "language", Locale.Language);
}

TMerloResponse::TMerloResponse(const QByteArray& answer)
{
    if (answer.isEmpty())
        throw EWOCException::CreateCode(kErrorGeneral, "TMerloResponse.Create", "Empty answer");
    try {
        Document = TXMLDocument::Parse(answer);
    } catch (const std::exception& e) {
        throw EWOCException::CreateCode(kErrorServerCommunication, "THR.C", QByteArray(e.what()));
    }
    Root = Document->DocumentElement();
    // Root is tested first, so a document without a root element ends in the same error as one
    // without an error element.
    const TXMLNode error = Root ? ChildElement(Root, "error") : TXMLNode();
    if (!error)
        throw EWOCException::CreateCode(kErrorGeneral, "TMerloResponse.Create", "The answer has no error element");
    bool ok = false;
    const QString code = error.GetAttribute("code");
    Error.Code = code.isEmpty() ? 0 : code.toInt(&ok);
    // toInt yields 0 for text such as "x1", which would read as success, so the failed conversion
    // raises. A missing code does count as 0.
    if (!code.isEmpty() && !ok)
        throw EWOCException::CreateCode(kErrorServerCommunication, "THR.C", "Error code is no number");
    // A code other than 0 does not raise here; the caller has to look at Error.
    Error.Message = error.GetAttribute("message").toUtf8();
}

void TMerloLoginResponse::Parse()
{
    const TXMLNode cart = ChildElement(Root, "cartinfo");
    const TXMLNode session = ChildElement(Root, "session");
    // Only the two elements are required; empty attributes pass as empty values.
    if (!cart || !session)
        throw EWOCException::CreateCode(kErrorGeneral, "TMerloLoginResponse.Parse",
                                        "The login answer names no cart or no session");
    CartInfo.URL = cart.GetAttribute("url").toUtf8();
    Session.ID = session.GetAttribute("id").toUtf8();
}

} // namespace woc
