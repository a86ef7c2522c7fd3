// The two pure functions behind the form: the features summary (rebuilt on every checkbox toggle
// and every keystroke in a feature count) and the composition of a request (on "Send" and "Copy to
// clipboard"). Both are measured on their heaviest input: every feature checked, both counts set,
// every field filled, in the English window so that every feature name is translated.
#include <benchmark/benchmark.h>

#include <sstream>
#include <vector>

#include <Poco/Net/MailMessage.h>

#include "cli/read_request.h"
#include "mail/mailbox.h"
#include "support/arrival_shapes.h"
#include "common/wx_utf16.h"
#include "mail/request_message.h"
#include "request/feature_table.h"
#include "request/features_summary.h"
#include "request/request_text.h"
#include "text/text_catalogue.h"

namespace {

const TextCatalogue& English()
{
    static const TextCatalogue catalogue(1);
    return catalogue;
}

std::vector<wxString> AllFeatureLabels(const TextCatalogue& texts)
{
    std::vector<wxString> labels;
    for (const Feature& feature : FeatureTable())
        labels.push_back((texts.*feature.label)());
    return labels;
}

std::vector<FeatureCount> BothCounts(const TextCatalogue& texts)
{
    return {{texts.SafeCopy(), "12"}, {texts.CopySnapshot(), "007"}};
}

RequestForm FullForm()
{
    const TextCatalogue& texts = English();
    RequestForm form;
    form.product = 1;
    form.licenceType = 1;
    form.userName = "Example Printing and Publishing Company Limited";
    form.reseller = "Example Office Systems Reseller";
    form.version = "V3.0.0";
    form.purePrinter = "120";
    form.liveHp = "8";
    form.sharp = "11";
    form.kyocera = "12";
    form.toshiba = "13";
    form.km = "14";
    form.lexmark = "15";
    form.complexHp = "16";
    form.xerox = "17";
    form.riso = "18";
    form.aurora = "19";
    form.panels = "40";
    form.offlinePanels = "6";
    form.cardReaders = "30";
    form.nodeServers = "4";
    form.remoteNodes = "9";
    form.features = BuildFeaturesSummary(AllFeatureLabels(texts), BothCounts(texts), texts.CountUnit());
    form.machineCode = "QkZFQkZCRkYwMDA5MDZFQXxQQzAxfDUyNTQwMDEyMzQ1NjUyNTQwMDY1NDMyMQ==";
    return form;
}

void FeaturesSummary(benchmark::State& state)
{
    const TextCatalogue& texts = English();
    // The window reads these from its controls; that is not the function's cost.
    const std::vector<wxString> labels = AllFeatureLabels(texts);
    const std::vector<FeatureCount> counts = BothCounts(texts);
    const wxString unit = texts.CountUnit();
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildFeaturesSummary(labels, counts, unit));
}
BENCHMARK(FeaturesSummary)->Unit(benchmark::kMicrosecond);

// What the window does per action once the form is read: the check for a missing value, a
// temporary Chinese catalogue, the composition.
void RequestComposition(benchmark::State& state)
{
    const RequestForm form = FullForm();
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindMissingValue(form));
        const TextCatalogue chinese(0);
        benchmark::DoNotOptimize(ComposeRequestText(form, English(), chinese));
    }
}
BENCHMARK(RequestComposition)->Unit(benchmark::kMicrosecond);

// The vendor's side (read-request): the full form's request as the relay delivers it, a relay's
// Received field in front, read into the form file that composes it again.
// The full form's request mail as FillRequestMessage makes it.
std::string FullFormMail()
{
    const TextCatalogue chinese(0);
    const RequestForm form = FullForm();
    Poco::Net::MailMessage message;
    FillRequestMessage(message, "licensing@example.invalid", "requests@example.invalid",
                       ToU16(ComposeRequestText(form, English(), chinese)), ToU16(form.reseller), "buyer@example.com");
    std::ostringstream out;
    message.write(out);
    return out.str();
}

void RequestMailReading(benchmark::State& state)
{
    const std::string mail =
        "Received: from client.example by relay.example with ESMTP id 42;\r\n"
        "\tThu, 17 Dec 2026 12:00:00 +0800\r\n" +
        FullFormMail();
    for (auto _ : state) {
        ReadRequestInput input;
        wxString error;
        if (!ReadRequestBytes(mail, input, error))
            state.SkipWithError("the mail did not read");
        benchmark::DoNotOptimize(FormatRequestForm(input));
    }
}
BENCHMARK(RequestMailReading)->Unit(benchmark::kMicrosecond);

// The vendor's side with a folder of mails (read-request --json inbox.mbox): an mbox of 1,000
// request mails of the full form, as they arrive (each shape that read-request reads, in turn:
// as sent, quoted, forwarded inline and attached, HTML, damaged), taken apart and read into one
// JSON line each.
void MailboxReading(benchmark::State& state)
{
    std::vector<std::string> shapes;
    for (const arrival_shapes::ArrivalShape& shape : arrival_shapes::ArrivalShapes(FullFormMail())) {
        if (shape.m_refusal.empty())
            shapes.push_back(arrival_shapes::ReplaceAll(shape.m_bytes, "\r\n", "\n"));
    }
    std::string mbox;
    for (std::size_t i = 0; i < 1000; ++i)
        mbox += "From licensing@example.invalid Thu Dec 17 12:00:00 2026\n" + shapes[i % shapes.size()] + "\n\n";
    for (auto _ : state) {
        std::string lines;
        std::size_t position = 0;
        for (const MailboxMail& mail : SplitMbox(mbox)) {
            ReadRequestInput input;
            wxString error;
            if (!ReadRequestBytes(mail.m_bytes, input, error))
                state.SkipWithError("a mail did not read");
            lines += FormatRequestJson(input, {"inbox.mbox", ++position}, true);
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["mbox_bytes"] = static_cast<double>(mbox.size());
}
BENCHMARK(MailboxReading)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
