// Bad input through the real window: every case sets the five fields, presses "SysLog Send"
// and checks the exact status text, the log rows, every field and what reached a receiver on
// 127.0.0.1. A destination that goes to the system's name lookup is looked up first and the
// case is skipped if the answer is outside 127.0.0.0/8, so no datagram can leave the machine.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/controls.h"
#include "support/udp_receiver.h"
#include "ui/sender/form_sender.h"
#include "ui/sender/log_table_view.h"

// Readable failure reports.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace pulsegram {
namespace {

using testing::Find;

using namespace std::chrono_literals;
using testing::UdpReceiver;

// Has to stay above the next two constants, which are built from it in order of definition.
const QString kSendError = "Sending SysLog Error : ";
const QString kHostNotFound = kSendError + "Socket Error # 11001\r\nHost not found.";
const QString kRangeError = kSendError + "Range check error";

// Quotes the text exactly as typed, spaces included.
QString NotAnInteger(const QString& text) { return kSendError + "'" + text + "' is not a valid integer value"; }

struct Fields {
    QString destination;
    QString port;
    QString facility;
    QString severity;
    QString message;
    bool operator==(const Fields&) const = default;
};

// GoogleTest finds this through the argument's namespace. Texts are cut to 40 characters because
// some cases run to thousands of characters or a megabyte.
void PrintTo(const Fields& fields, std::ostream* out) {
    *out << '{' << fields.destination.left(40).toStdString() << " | " << fields.port.toStdString() << " | "
         << fields.facility.left(40).toStdString() << " | " << fields.severity.left(40).toStdString() << " | "
         << fields.message.left(40).toStdString() << '}';
}

// Holds its own copies of the texts, so a snapshot taken before a send can be compared with the
// log after it.
struct Row {
    QString caption;
    QStringList subItems;
    bool operator==(const Row&) const = default;
};

// What the name lookup makes of a destination: nothing, a loopback address, or another one.
enum class Lookup { Fails, Loopback, Elsewhere };

// Asks for IPv4 addresses only, the kind the loopback test below can judge.
Lookup LookUp(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* answer = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &answer) != 0 || answer == nullptr) return Lookup::Fails;
    const std::uint32_t address = ntohl(reinterpret_cast<const sockaddr_in*>(answer->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(answer);
    return address >> 24 == 127 ? Lookup::Loopback : Lookup::Elsewhere;
}

class BadInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // One row already in the log, so that a failure is seen to leave it alone.
        Send(Good());
        // Takes the first datagram out of the socket; left there, it would be mistaken for one
        // sent by a refused case.
        ASSERT_TRUE(receiver.Receive().has_value());
        ASSERT_EQ(Find<LogTableView>(form, "TntListViewSend")->RowCount(), 1u);
        rowsBefore = Rows();
    }

    // Syslogd is facility 5 and Debug severity 7, so these fields give the PRI 5*8 + 7 = 47.
    Fields Good() const { return {"127.0.0.1", port, "Syslogd", "Debug", "bad input"}; }

    void Send(const Fields& fields) {
        Find<QLineEdit>(form, "TntEditIP")->setText(fields.destination);
        Find<QLineEdit>(form, "TntEditPort")->setText(fields.port);
        // Texts outside the list reach a combo box this way only if it is editable, which the
        // cases with odd facilities and severities depend on.
        Find<QComboBox>(form, "ComboBoxFac")->setCurrentText(fields.facility);
        Find<QComboBox>(form, "ComboBoxSev")->setCurrentText(fields.severity);
        Find<QPlainTextEdit>(form, "MemoMsg")->setPlainText(fields.message);
        QTest::mouseClick(Find<QPushButton>(form, "TntButtonSend"), Qt::LeftButton);
    }

    // Reads the same five widgets in the order in which Send fills them, so equality with the
    // input means that no field was rewritten.
    Fields Shown() const {
        return {Find<QLineEdit>(form, "TntEditIP")->text(), Find<QLineEdit>(form, "TntEditPort")->text(),
                Find<QComboBox>(form, "ComboBoxFac")->currentText(),
                Find<QComboBox>(form, "ComboBoxSev")->currentText(),
                Find<QPlainTextEdit>(form, "MemoMsg")->toPlainText()};
    }

    std::vector<Row> Rows() const {
        std::vector<Row> rows;
        for (std::size_t i = 0; i < Find<LogTableView>(form, "TntListViewSend")->RowCount(); ++i) {
            const RowRef row = Find<LogTableView>(form, "TntListViewSend")->Row(i);
            Row texts{QString::fromUtf8(row.Caption()), {}};
            for (std::size_t k = 0; k < row.SubItemCount(); ++k) texts.subItems << QString::fromUtf8(row.SubItem(k));
            rows.push_back(texts);
        }
        return rows;
    }

    // The send fails with status, and nothing but the status text changes.
    void ExpectRefused(const Fields& fields, const QString& status) {
        // Read before the send, because the rule is that this panel does not change, whatever it
        // holds.
        const QString secondPanel = Find<QLabel>(form, "StatusPanel1")->text();
        Send(fields);
        EXPECT_EQ(form.StatusText(), status);
        EXPECT_EQ(Shown(), fields);
        EXPECT_TRUE(Rows() == rowsBefore);
        EXPECT_EQ(Find<QLabel>(form, "StatusPanel1")->text(), secondPanel);
        EXPECT_FALSE(receiver.Receive(50ms).has_value());
    }

    // The send succeeds: one datagram of the PRI given, the header and datagramMessage, and one
    // new row on top with the fields as typed.
    void ExpectSent(const Fields& fields, const std::string& pri, const std::string& datagramMessage) {
        Send(fields);
        EXPECT_EQ(form.StatusText(), "SysLog message sent.");
        EXPECT_EQ(Shown(), fields);
        const std::vector<Row> rows = Rows();
        // Fatal, because the lines below index the first row and split the list after it.
        ASSERT_EQ(rows.size(), rowsBefore.size() + 1);
        EXPECT_TRUE(std::vector<Row>(rows.begin() + 1, rows.end()) == rowsBefore);
        // The caption is not compared; the four typed texts are.
        EXPECT_EQ(rows[0].subItems,
                  (QStringList{fields.destination, fields.message, fields.facility, fields.severity}));
        // Makes the new log the baseline, so a test can go on with further sends or refusals.
        rowsBefore = rows;

        const std::optional<testing::Datagram> datagram = receiver.Receive();
        ASSERT_TRUE(datagram.has_value());
        // The question marks only hold the place of the 15-character timestamp, which cannot be
        // foreseen. The comparison below skips it: with "<47>" it starts at index 4 + 15 = 19, the
        // space before the host name.
        const std::string head = pri + std::string(15, '?') + " " + testing::SystemHostName() + " ";
        ASSERT_EQ(datagram->bytes.size(), head.size() + datagramMessage.size());
        EXPECT_EQ(datagram->bytes.substr(0, pri.size()), pri);
        EXPECT_EQ(datagram->bytes.substr(pri.size() + 15), head.substr(pri.size() + 15) + datagramMessage);
        // Nothing more may arrive, so the message was sent once.
        EXPECT_FALSE(receiver.Receive(50ms).has_value());
    }

    UdpReceiver receiver;
    // Initialised from the receiver, which therefore has to be declared first.
    const QString port = QString::fromStdString(receiver.PortText());
    TFormSender form;
    std::vector<Row> rowsBefore;
};

TEST_F(BadInputTest, PortTextsTheRuleRefusesOrTheSenderRefuses) {
    // Two kinds of refusal: text that is no 32-bit integer, such as a bare sign or prefix, a
    // trailing space or 99999999999, and text that is one but lies outside the port range, such as
    // 65536, one above the highest port.
    const struct {
        QString port;
        QString status;
    } cases[] = {
        {"", NotAnInteger("")},
        {"   ", NotAnInteger("   ")},
        {"514 ", NotAnInteger("514 ")},
        {"+", NotAnInteger("+")},
        {"-", NotAnInteger("-")},
        {"$", NotAnInteger("$")},
        {"0x", NotAnInteger("0x")},
        {"99999999999", NotAnInteger("99999999999")},
        {"-1", kRangeError},
        {"65536", kRangeError},
        {"$FFFFFFFF", kRangeError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        Fields fields = Good();
        fields.port = c.port;
        ExpectRefused(fields, c.status);
    }
}

TEST_F(BadInputTest, DestinationsFailOrStayOnLoopback) {
    const QString cases[] = {
        "",
        " ",
        "1.2.3.256",
        "a b",
        QString(10'000, 'h'),
        QString::fromUtf8("\xC3\xBC\xC3\xA7\xE2\x84\xA2-\xE6\x97\xA5\xE6\x9C\xAC.invalid"),
    };
    for (const QString& destination : cases) {
        SCOPED_TRACE(destination.left(40).toStdString());
        Fields fields = Good();
        fields.destination = destination;
        // The machine's own resolver picks the expected outcome, since some resolvers answer even
        // for names that do not exist. An address elsewhere is reported as a failure without
        // reaching Send.
        switch (LookUp(destination.toLocal8Bit().toStdString())) {
            case Lookup::Fails: ExpectRefused(fields, kHostNotFound); break;
            case Lookup::Loopback: ExpectSent(fields, "<47>", "bad input"); break;
            case Lookup::Elsewhere:
                ADD_FAILURE() << "this machine's resolver answers with an address outside 127.0.0.0/8; not sent";
                break;
        }
    }
    Fields loopback = Good();
    // Host names ignore case, so this resolves, while the field and the log row must keep the
    // capitals.
    loopback.destination = "LOCALHOST";
    ExpectSent(loopback, "<47>", "bad input");
}

TEST_F(BadInputTest, MegabyteMessageIsCutInTheDatagramAndWholeInTheRow) {
    // 64-byte lines of two-byte characters and a letter, so the cut meets a character.
    QString line = QString(31, QChar(0xE9)) + "x\n";
    Fields fields = Good();
    // Each line is 31*2 + 1 + 1 = 64 bytes in UTF-8, and 16384 of them make 1048576 bytes.
    fields.message = line.repeated(16'384);
    const std::string message = fields.message.toUtf8().toStdString();
    ASSERT_EQ(message.size(), std::size_t{1} << 20);

    // "<47>", the timestamp, a space, the host name and a space.
    const std::size_t head = 4 + 15 + 1 + testing::SystemHostName().size() + 1;
    // The whole datagram may hold 1024 bytes. The loop then steps back while the cut would fall on
    // a continuation byte, so no character is split. With a 6-byte host name the head is 27 and
    // the cut 997; that is offset 37 in a line, the second byte of a character, so it becomes 996.
    std::size_t cut = 1024 - head;
    while ((static_cast<unsigned char>(message[cut]) & 0xC0) == 0x80) --cut;
    ExpectSent(fields, "<47>", message.substr(0, cut));
}

TEST_F(BadInputTest, ControlCharactersAreCarriedUnchanged) {
    // Every C0 control but NUL and the line breaks, which the memo keeps as its own, and DEL.
    QString controls;
    // Gives 31 - 2 = 29 characters, and DEL makes 30.
    for (char16_t c = 1; c < 0x20; ++c)
        if (c != '\r' && c != '\n') controls += QChar(c);
    controls += QChar(0x7F);
    Fields fields = Good();
    fields.message = controls;
    // All of them lie below 0x80, so Latin-1 gives the same single bytes as UTF-8.
    ExpectSent(fields, "<47>", controls.toLatin1().toStdString());
}

TEST_F(BadInputTest, FacilityAndSeverityTextsOutsideTheListsGiveKernelAndDebug) {
    // Near misses in case, spacing or one extra character count as unknown, just like empty and
    // overlong texts: only an exact list entry is recognised.
    const struct {
        QString facility;
        QString severity;
    } cases[] = {
        {"", ""},
        {"syslogd", "debug"},
        {" Syslogd", "Emergency "},
        {QString::fromUtf8("Syslogd\xE2\x84\xA2"), QString::fromUtf8("\xC3\x89mergency")},
        {QString(300, 'f'), QString(300, 's')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.facility.left(20).toStdString() + "/" + c.severity.left(20).toStdString());
        Fields fields = Good();
        fields.facility = c.facility;
        fields.severity = c.severity;
        // Kernel is facility 0 and Debug severity 7, so the PRI is 0*8 + 7 = 7. The row must still
        // show the texts as typed, not the values used in their place.
        ExpectSent(fields, "<7>", "bad input");
    }
}

}  // namespace
}  // namespace pulsegram
