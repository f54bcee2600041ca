// The WIPE wire format: element order and letter case of the containers, the request envelope,
// round trips, and the reading of answers including the damaged ones.

#include "wipe_support.h"

#include "foundation/text/utf8_text.h"

#include <QBuffer>

#include <memory>

namespace woc {
namespace {

using namespace wipe;
using test::ContainerDifference;
using test::RoundTrip;

// Builds an address from the three values the tests vary. The first name passes through WideToUtf8
// because it may leave ASCII. Salutation, company name, state and phone number stay unset here,
// and the login test expects each of them as an empty element, so a default added in this helper
// changes that expected text.
std::shared_ptr<TUserAddress> Address(const QByteArray& type, const QString& firstName, const QByteArray& street)
{
    auto address = std::make_shared<TUserAddress>();
    address->addressType = type;
    address->firstName = WideToUtf8(firstName);
    address->lastName = "Brandt";
    address->street = street;
    address->zipCode = "20095";
    address->city = "Hamburg";
    address->countryISOCode = "DE";
    return address;
}

// The size is unsigned because one caller passes 3000000000, which is above 2147483647, the
// largest signed 32-bit value.
std::shared_ptr<TFile> File(const QString& name, uint32_t size)
{
    auto file = std::make_shared<TFile>();
    file->name = name;
    file->filesize = size;
    file->optimize = true;
    file->orgFilename = QStringLiteral("/home/eva/Bilder/") + name;
    return file;
}

// One number names three files: firstPicture 2 gives ItemConf_2.pcf, File_2.jpg and File_3.jpg. As
// each position has two pictures, callers must step the number by two to keep the names distinct.
std::shared_ptr<TOrderPosition> Position(int32_t productID, int32_t quantity, int firstPicture)
{
    auto position = std::make_shared<TOrderPosition>();
    position->productID = productID;
    position->quantity = quantity;
    position->metaInfFile = File(QStringLiteral("ItemConf_%1.pcf").arg(firstPicture), 812);
    // The second picture's size does not fit a signed 32-bit integer, so every order built from
    // this helper also exercises the conversion of file sizes.
    position->pictures = {File(QStringLiteral("File_%1.jpg").arg(firstPicture), 1048576),
                          File(QStringLiteral("File_%1.jpg").arg(firstPicture + 1), 3000000000u)};
    position->paperType = "glossy";
    return position;
}

// Gives the order tests one filled billing address, while payment info and shipping address stay
// null. Those gaps matter: the tests check how missing objects are written and that they come back
// as missing.
std::shared_ptr<TOrder> TwoPositionOrder()
{
    auto order = std::make_shared<TOrder>();
    order->sessionID = "S-4711";
    order->positions = {Position(1010, 3, 0), Position(4010, 1, 2)};
    order->paymentID = 3;
    order->priceModelID = "wipe";
    order->shippingID = 1;
    // The title is assigned as wide text, without WideToUtf8, unlike the names in the addresses.
    // The round trip therefore compares it as wide text as well.
    order->indexTitle = QStringLiteral("Sommer in Lübeck");
    order->billingAddress = Address("B", QStringLiteral("Eva"), "Jungfernstieg 7");
    return order;
}

// Adds nothing to TWIPEWireTest. The derived name only groups these tests in a suite of their own,
// and any common setup stays in the base.
class SWPSerializerTest : public test::TWIPEWireTest {};

// Compares the complete text, so a moved property, a changed letter case or different indentation
// fails here. A property added to TUser or to the classes it derives from needs its line in the
// expected text at the same position.
TEST_F(SWPSerializerTest, UserRequestKeepsElementOrderAndLetterCase)
{
    TUser user;
    user.wipeVersion = "1.4";
    user.opID = 77;
    user.clientName = "quelmo QRW";
    user.sessionID = "S-1";
    user.name = "ebrandt";
    user.password = "pw";
    user.eMailAddress = "eva@example.org";
    // The umlaut takes this value out of ASCII, where the program's own form carries a UTF-8 mark.
    // The expected element holds just the bytes C3 BC for the letter, so the mark must be gone by
    // the time the text is on the wire.
    user.firstname = WideToUtf8(QStringLiteral("Eva-Marie Jürgens"));
    user.lastname = "Brandt";
    user.addresses = {Address("B", QStringLiteral("Eva"), "Jungfernstieg 7")};
    user.acceptNewsletter = true;

    // The serializer is a temporary that ends with this statement, while XMLText is called later.
    // The request must therefore not depend on the serializer staying alive.
    const TSWPRequest request("login", TSWPSerializer(user));

    // Shows the form of each kind of value: a number left at zero is written as 0, an empty text
    // or a null object as a self-closing element, a Boolean as True or False. The single address
    // sits directly under its property name, with no element for the TUserAddress class in
    // between.
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<wipeRequest action=\"login\">\n"
                                "  <TUser>\n"
                                "    <errorCode>0</errorCode>\n"
                                "    <errorMessage/>\n"
                                "    <wipeVersion>1.4</wipeVersion>\n"
                                "    <opID>77</opID>\n"
                                "    <clientName>quelmo QRW</clientName>\n"
                                "    <clientVersion/>\n"
                                "    <localeID/>\n"
                                "    <sessionID>S-1</sessionID>\n"
                                "    <clientLogInfo/>\n"
                                "    <name>ebrandt</name>\n"
                                "    <password>pw</password>\n"
                                "    <eMailAddress>eva@example.org</eMailAddress>\n"
                                "    <firstname>Eva-Marie J\xC3\xBCrgens</firstname>\n"
                                "    <lastname>Brandt</lastname>\n"
                                "    <sex/>\n"
                                "    <addresses>\n"
                                "      <addressType>B</addressType>\n"
                                "      <salutation/>\n"
                                "      <firstName>Eva</firstName>\n"
                                "      <lastName>Brandt</lastName>\n"
                                "      <companyName/>\n"
                                "      <street>Jungfernstieg 7</street>\n"
                                "      <zipCode>20095</zipCode>\n"
                                "      <city>Hamburg</city>\n"
                                "      <stateProvince/>\n"
                                "      <countryISOCode>DE</countryISOCode>\n"
                                "      <phoneNumber/>\n"
                                "    </addresses>\n"
                                "    <acceptNewsletter>True</acceptNewsletter>\n"
                                "    <acceptPromotion>False</acceptPromotion>\n"
                                "    <paybackID/>\n"
                                "    <loyaltyID/>\n"
                                "    <customerCardID/>\n"
                                "    <orderTrackingInfo/>\n"
                                "  </TUser>\n"
                                "</wipeRequest>\n";
    EXPECT_EQ(request.XMLText(), expected);
}

// Checks the tree node by node instead of as text, which keeps the test readable for an order with
// nested arrays.
TEST_F(SWPSerializerTest, OrderWritesRepeatedPositionsAndEmptyObjects)
{
    const std::shared_ptr<TOrder> order = TwoPositionOrder();
    const TSWPSerializer serializer(*order);
    const TXMLNode top = serializer.Top;
    ASSERT_EQ(top.NodeName(), "TOrder");

    // Collecting the names in document order lets one comparison cover sequence, completeness and
    // repetition. Two positions give two adjacent "positions" entries, so the list has 21 names.
    // The first nine are the same ones that open the TUser element in the login test.
    QList<QByteArray> names;
    for (const TXMLNode& child : top.ChildNodes())
        names << child.NodeName();
    const QList<QByteArray> expected{"errorCode", "errorMessage", "wipeVersion", "opID", "clientName", "clientVersion",
                                     "localeID", "sessionID", "clientLogInfo", "positions", "positions", "paymentID",
                                     "locationID", "couponCode", "paymentInfo", "priceModelID", "shippingID",
                                     "indexTitle", "billingAddress", "shippingAddress", "userAccAltData"};
    EXPECT_EQ(names, expected);
    // A null object still gets its element, just without children. Reading relies on this form
    // too: the round trip below expects such an element to come back as a null pointer.
    EXPECT_FALSE(top.FindChild("paymentInfo").HasChildNodes());
    EXPECT_FALSE(top.FindChild("shippingAddress").HasChildNodes());

    // Each position holds its own properties, pictures repeated without a wrapper.
    const TXMLNode second = top.FindChild("positions").NextSibling();
    // The sibling step reaches the second position because repeated array elements follow each
    // other directly. Product 4010 is the second entry of TwoPositionOrder, so this also proves
    // that the array order is kept.
    EXPECT_EQ(second.FindChild("productID").NodeValue(), QStringLiteral("4010"));
    int pictures = 0;
    // The comparison yields 0 or 1, so the sum is the number of children named "pictures". Other
    // children, such as metaInfFile, add nothing.
    for (const TXMLNode& child : second.ChildNodes())
        pictures += child.NodeName() == "pictures";
    EXPECT_EQ(pictures, 2);
    // 3,000,000,000 bytes travel as their signed 32-bit value.
    EXPECT_EQ(second.FindChild("pictures").NextSibling().FindChild("filesize").NodeValue(),
              QStringLiteral("-1294967296"));
    // The second position was built with firstPicture 2. Finding ItemConf_2.pcf here shows that
    // its nested file was not mixed up with ItemConf_0.pcf of the first position.
    EXPECT_EQ(second.FindChild("metaInfFile").FindChild("name").NodeValue(), QStringLiteral("ItemConf_2.pcf"));
}

// Sets two kinds of emptiness side by side: an array without entries and an existing object with
// an unset text.
TEST_F(SWPSerializerTest, OrderWithoutPositionsAndPaymentInfoWithoutBrand)
{
    TOrder order;
    // The object exists here with only its holder filled, unlike the null payment info of
    // TwoPositionOrder. Its other properties must therefore appear as children.
    order.paymentInfo = std::make_shared<TPaymentInfo>();
    order.paymentInfo->holder = "Eva Brandt";
    const TSWPSerializer serializer(order);
    // An empty array leaves no element at all, since each element would stand for one entry. This
    // differs from a null object, which is written as an empty element.
    EXPECT_TRUE(serializer.Top.FindChild("positions").IsNull());
    const TXMLNode brand = serializer.Top.FindChild("paymentInfo").FindChild("ccBrand");
    // The element must be there although the brand was never set. Its existence is asserted first,
    // so that the check for children speaks about a real node.
    ASSERT_FALSE(brand.IsNull());
    EXPECT_FALSE(brand.HasChildNodes());
}

// Writes an order and reads it back, which ties the two directions together: whatever the writer
// does to a value, the reader has to undo.
TEST_F(SWPSerializerTest, OrderRoundTripReadsBackEqual)
{
    const std::shared_ptr<TOrder> order = TwoPositionOrder();
    // Only the second position gets a parameter. The first keeps an empty array, so the trip
    // covers both an array that is absent on the wire and one with an entry.
    order->positions[1]->additionalParams = {std::make_shared<TAdditionalParam>()};
    order->positions[1]->additionalParams[0]->name = "cover";
    order->positions[1]->additionalParams[0]->value = WideToUtf8(QStringLiteral("Leinen, grün"));

    const TWIPEContainerPtr back = RoundTrip(*order);
    // RoundTrip returns a pointer to the base class. The dynamic cast proves that the reader
    // created a TOrder from the element name, and it has to succeed before the static cast further
    // down may be used.
    ASSERT_TRUE(std::dynamic_pointer_cast<TOrder>(back));
    // An empty text means that no difference was found. The checks after it look at single values
    // directly and so do not lean on the comparison helper.
    EXPECT_EQ(ContainerDifference(order.get(), back.get(), "TOrder"), "");
    const auto read = std::static_pointer_cast<TOrder>(back);
    // On the wire this size is 3000000000 - 4294967296 = -1294967296. The reader has to turn the
    // negative number back into the unsigned one, which is the same 32 bits.
    EXPECT_EQ(read->positions[0]->pictures[1]->filesize, 3000000000u);
    // The null payment info went out as an empty element. It must come back as null and not as an
    // object with default values.
    EXPECT_FALSE(read->paymentInfo);
    EXPECT_EQ(read->indexTitle, QStringLiteral("Sommer in Lübeck"));
    // Byte texts come back in the program's form: marked UTF-8 once they leave ASCII.
    EXPECT_EQ(read->positions[1]->additionalParams[0]->value, WideToUtf8(QStringLiteral("Leinen, grün")));
}

// Follows an answer from a stream to the typed result and checks that the container also keeps the
// text of the element it was read from.
TEST_F(SWPSerializerTest, AnswerKeepsItsElementText)
{
    // The answer is given as raw UTF-8 bytes. The hyphen after \xA9 ends the hex escape; a digit
    // or a letter from a to f in its place would be taken into the escape and change the byte.
    const QByteArray answer = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<wipeResponse><TOrderConfirmation><errorCode>0</errorCode>"
                              "<orderID>A-\xC3\xA9-17</orderID></TOrderConfirmation></wipeResponse>";
    QBuffer stream;
    // The data has to be set before the buffer is opened, because QBuffer ignores setData while it
    // is open. The response then reads from the already opened stream.
    stream.setData(answer);
    stream.open(QIODevice::ReadOnly);
    const TSWPResponse response(stream);
    EXPECT_EQ(response.Root.NodeName(), "wipeResponse");
    // Payload is the container element inside the root, here TOrderConfirmation. The deserializer
    // picks the class from that element's name, so it must not be given the root itself.
    const TSWPDeserializer reader(response.Payload);
    const auto confirmation = reader.ResultAs<TOrderConfirmation>();
    ASSERT_TRUE(confirmation);
    // The two plain bytes C3 A9 from the answer must arrive in the program's form, the one
    // WideToUtf8 produces, or comparisons with the program's own texts would fail.
    EXPECT_EQ(confirmation->orderID, WideToUtf8(QStringLiteral("A-é-17")));
    // The kept text is the payload element alone, without the XML declaration or the wipeResponse
    // root. It has no added line breaks or indentation, and the letter keeps its two plain UTF-8
    // bytes.
    EXPECT_EQ(confirmation->XmlText,
              "<TOrderConfirmation><errorCode>0</errorCode><orderID>A-\xC3\xA9-17</orderID></TOrderConfirmation>");
}

// ---- Reading answers: one table of the cases that matter ----

struct ReadCase {
    // Goes into the trace of each round, so a failure names the row that caused it.
    const char* name;
    // Holds only the container element. The loop puts the wipeResponse root around it.
    QByteArray element;
    // What the read must give: the exact error message, or a check of the result.
    std::string error;
    // Used only when the error text is empty. A row that expects a result must set it, as calling
    // an empty std::function throws std::bad_function_call.
    std::function<void(const TWIPEContainerPtr&)> check;
};

TEST_F(SWPSerializerTest, ReadingAnswers)
{
    // Each row fills either the error text or the check. A new case needs a row only, since the
    // loop below handles both kinds.
    const std::vector<ReadCase> cases{
        {"class and property names in other letter case",
         "<tuser><SESSIONID>S-9</SESSIONID><FirstName>Eva</FirstName></tuser>",
         {},
         [](const TWIPEContainerPtr& result) {
             const auto user = std::dynamic_pointer_cast<TUser>(result);
             // A failed ASSERT returns from this lambda only, so the loop goes on with the next
             // row. This holds for all checks in the table.
             ASSERT_TRUE(user);
             EXPECT_EQ(user->sessionID, "S-9");
             EXPECT_EQ(user->firstname, "Eva");
         }},
        {"an interrupted array: the second run replaces the first",
         "<TProduct><prices><quantity>1</quantity></prices><x/>"
         "<prices><quantity>10</quantity></prices><prices><quantity>50</quantity></prices>"
         "<productID>7</productID></TProduct>",
         {},
         [](const TWIPEContainerPtr& result) {
             const auto product = std::dynamic_pointer_cast<TProduct>(result);
             ASSERT_TRUE(product);
             // The unknown element x splits the prices into a run with quantity 1 and a run with
             // 10 and 50. Each run is set as a complete list, so the later one wins and the result
             // is 10 and 50, not three entries.
             ASSERT_EQ(product->prices.size(), 2u);
             EXPECT_EQ(product->prices[0]->quantity, 10);
             EXPECT_EQ(product->prices[1]->quantity, 50);
             // The product ID follows the arrays in the element. Its value shows that reading
             // continues properly after a run has ended.
             EXPECT_EQ(product->productID, 7);
         }},
        {"Boolean as a number", "<TProductPrice><exclusive>1</exclusive></TProductPrice>", {},
         [](const TWIPEContainerPtr& result) { EXPECT_TRUE(std::static_pointer_cast<TProductPrice>(result)->exclusive); }},
        {"Boolean in any letter case", "<TProductPrice><exclusive>TRUE</exclusive></TProductPrice>", {},
         [](const TWIPEContainerPtr& result) { EXPECT_TRUE(std::static_pointer_cast<TProductPrice>(result)->exclusive); }},
        {"Boolean as a word", "<TProductPrice><Exclusive>yes</Exclusive></TProductPrice>",
         "Could not set value for property: TProductPrice.Exclusive", {}},
        {"integer that is none", "<TSession><opID>12a</opID></TSession>",
         "Could not set value for property: TSession.opID", {}},
        {"integer beyond 32 bits", "<TSession><opID>4294967296</opID></TSession>",
         "Could not set value for property: TSession.opID", {}},
        {"unknown top element", "<TUnknownThing><errorCode>0</errorCode></TUnknownThing>",
         "No class for WIPE container found: TUnknownThing. Probably this class was not registered.", {}},
        {"a base class is no message", "<TWIPEMainContainer/>",
         "No class for WIPE container found: TWIPEMainContainer. Probably this class was not registered.", {}},
        {"additional parameters of a payment status",
         "<TPaymentStatus><errorCode>0</errorCode><formBasedPaymentURL>https://pay.example/f</formBasedPaymentURL>"
         "<additionalParams><name>txn</name><value>88</value></additionalParams>"
         "<additionalParams><name>mode</name><value>test</value></additionalParams></TPaymentStatus>",
         {},
         [](const TWIPEContainerPtr& result) {
             const auto status = std::dynamic_pointer_cast<TPaymentStatus>(result);
             ASSERT_TRUE(status);
             // Neighbouring elements with the same name form one run, so the two parameters become
             // two entries in the order of the answer.
             ASSERT_EQ(status->additionalParams.size(), 2u);
             EXPECT_EQ(status->additionalParams[1]->name, "mode");
             EXPECT_EQ(status->additionalParams[1]->value, "test");
         }},
        {"unknown children and mixed text are skipped, absent ones stay zero",
         "<TError>lead<errorCode>6</errorCode><extra><a/></extra><!-- note --></TError>", {},
         [](const TWIPEContainerPtr& result) {
             const auto error = std::dynamic_pointer_cast<TError>(result);
             ASSERT_TRUE(error);
             // The code is read although loose text stands before it and an unknown element and a
             // comment follow it.
             EXPECT_EQ(error->errorCode, 6);
             EXPECT_TRUE(error->errorMessage.isEmpty());
         }},
        {"an object given only text stays none, a value given elements stays empty",
         "<TUser><orderTrackingInfo>x</orderTrackingInfo><name><b/></name></TUser>", {},
         [](const TWIPEContainerPtr& result) {
             const auto user = std::static_pointer_cast<TUser>(result);
             // The text "x" describes no properties, so no tracking object is created. In the
             // other direction, the name holds an element where text is expected and stays empty.
             // Neither case is an error.
             EXPECT_FALSE(user->orderTrackingInfo);
             EXPECT_TRUE(user->name.isEmpty());
         }},
        {"nested object with its own array",
         "<TUser><orderTrackingInfo><requestInfo>True</requestInfo><tracedOrders><orderID>O1</orderID>"
         "<totalOrderValue>1999</totalOrderValue></tracedOrders></orderTrackingInfo></TUser>",
         {},
         [](const TWIPEContainerPtr& result) {
             const auto user = std::static_pointer_cast<TUser>(result);
             // Asserted before the pointer is followed, so a missing object fails the row instead
             // of crashing the whole run.
             ASSERT_TRUE(user->orderTrackingInfo);
             EXPECT_TRUE(user->orderTrackingInfo->requestInfo);
             ASSERT_EQ(user->orderTrackingInfo->tracedOrders.size(), 1u);
             EXPECT_EQ(user->orderTrackingInfo->tracedOrders[0]->totalOrderValue, 1999);
         }},
        {"file size in its signed form", "<TFile><filesize>-1294967296</filesize></TFile>", {},
         [](const TWIPEContainerPtr& result) { EXPECT_EQ(std::static_pointer_cast<TFile>(result)->filesize, 3000000000u); }},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row is parsed as an answer of its own, so no row can depend on what an earlier one
        // left behind.
        const TSWPResponse response("<wipeResponse>" + c.element + "</wipeResponse>");
        // The constructor of the deserializer does the reading, so the error must come from there.
        // Among these rows, 4294967296 is 2 to the power of 32; cut to 32 bits it would silently
        // become 0, which is why it has to be refused.
        if (!c.error.empty()) {
            try {
                TSWPDeserializer reader(response.Payload);
                // Reached only if the constructor did not throw. Without it, a wrongly accepted
                // value would let the row pass.
                ADD_FAILURE() << "no error";
            } catch (const ESWPError& e) {
                EXPECT_EQ(std::string(e.what()), c.error);
            }
            continue;
        }
        // Stands outside any try block: an exception here is unexpected and ends the test with the
        // remaining rows unread.
        const TSWPDeserializer reader(response.Payload);
        c.check(reader.Result);
    }
}

// ---- Classes whose tables lack what the wire rules need ----

class TLooseItem : public TWIPESubContainer {
public:
    // The table is a function-local static: it is built on the first call and stays valid until
    // the program ends, so handing out references to it is fine.
    static const TWIPEClassInfo& StaticClassInfo()
    {
        // Label is a plain text property reached through a member pointer, so the list of array
        // accessors stays empty.
        static const TWIPEClassInfo info{"TLooseItem", &TWIPESubContainer::StaticClassInfo(),
                                         {WIPETextProperty("label", &TLooseItem::label)}, {}, WIPEFactory<TLooseItem>()};
        return info;
    }
    // Lets code that holds only a base pointer or reference find the table of the actual class.
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    QByteArray label;
};

// An array of a class nobody registered, with both accessors.
class TLooseHolder : public TWIPESubContainer {
public:
    static const TWIPEClassInfo& StaticClassInfo()
    {
        // The property names its type as "TLooseItemArray", and the test expects the error to name
        // TLooseItem, the same text without "Array". As both accessors are present, the lookup of
        // the item class is the only thing left to fail.
        static const TWIPEClassInfo info{"TLooseHolder", &TWIPESubContainer::StaticClassInfo(),
                                         {WIPEArrayProperty("items", "TLooseItemArray")},
                                         {WIPEArrayGetter("GetItems", &TLooseHolder::GetItems),
                                          WIPEArraySetter("SetItems", &TLooseHolder::SetItems)},
                                         WIPEFactory<TLooseHolder>()};
        return info;
    }
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    // The wire code handles arrays as lists of base pointers. These two accessors convert between
    // that form and the typed vector.
    TWIPEContainerArray GetItems() const { return ToContainerArray(items); }
    // Replaces the whole vector instead of adding to it.
    void SetItems(const TWIPEContainerArray& list) { items = FromContainerArray<TLooseItem>(list); }
    std::vector<std::shared_ptr<TLooseItem>> items;
};

// An array of a registered class without published accessors.
class TNoAccessors : public TWIPESubContainer {
public:
    static const TWIPEClassInfo& StaticClassInfo()
    {
        // The property exists only in this table; the class has no member for it. With an empty
        // accessor list there is no way to reach the array, in either direction.
        static const TWIPEClassInfo info{"TNoAccessors", &TWIPESubContainer::StaticClassInfo(),
                                         {WIPEArrayProperty("files", "TFileArray")}, {}, WIPEFactory<TNoAccessors>()};
        return info;
    }
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

TEST_F(SWPSerializerTest, ArraysThatCannotBeReadOrWrittenFailCleanly)
{
    // The root is simply called "r" here. Its name plays no part, as only the payload below it is
    // passed on.
    const TSWPResponse loose("<r><TLooseHolder><items><label>a</label></items></TLooseHolder></r>");
    TLooseHolder holder;
    try {
        // Fills an object that already exists instead of creating one by name. That is how a
        // holder class can be read without registration, and why the error concerns the item
        // class.
        TSWPDeserializer::Deserialize(loose.Payload, holder);
        ADD_FAILURE() << "an unregistered item class was read";
    } catch (const ESWPError& e) {
        EXPECT_STREQ(e.what(), "No class for WIPE container found: TLooseItem. Probably this class was not registered.");
    }
    // The failure comes before the setter has stored anything, so the holder is not left with a
    // partial list.
    EXPECT_TRUE(holder.items.empty());

    const TSWPResponse files("<r><TNoAccessors><files><name>a.jpg</name></files></TNoAccessors></r>");
    TNoAccessors none;
    try {
        TSWPDeserializer::Deserialize(files.Payload, none);
        ADD_FAILURE() << "read without setter";
    } catch (const ESWPError& e) {
        EXPECT_STREQ(e.what(), "Set-Method not found for array-property: TNoAccessors.files");
    }
    try {
        // Writing also happens in the constructor. The missing getter is reported instead of the
        // array being left out, which would look like an empty one.
        TSWPSerializer writer(none);
        ADD_FAILURE() << "written without getter";
    } catch (const ESWPError& e) {
        EXPECT_STREQ(e.what(), "Get-Method not found for array-property: TNoAccessors.files");
    }
}

TEST_F(SWPSerializerTest, AnswersThatAreNoMessage)
{
    // Both elements are left open. The damage shows when the response is constructed, as a parse
    // error, before a deserializer comes into play.
    EXPECT_THROW(TSWPResponse("<wipeResponse><TError>"), EXMLParseError);
    // A root without children has no payload: the read names no class instead of crashing.
    const TSWPResponse empty("<wipeResponse/>");
    EXPECT_TRUE(empty.Payload.IsNull());
    EXPECT_THROW(TSWPDeserializer reader(empty.Payload), ESWPError);
    // Text where the container should be.
    const TSWPResponse text("<wipeResponse>TUser</wipeResponse>");
    // The text spells the name of a known class, but only an element can name a container, so it
    // is refused like a missing payload.
    EXPECT_THROW(TSWPDeserializer reader(text.Payload), ESWPError);
}

} // namespace
} // namespace woc
