// The bridge without a window: messages as the page's script posts them, answered by the real
// command table, and the page's own bridge script run in the script engine the page runs in.
#include "bridge/page_bridge.hpp"

#include <jsc/jsc.h>

#include <deque>
#include <memory>
#include <mutex>

#include "bridge/page_script.hpp"
#include "host_fixture.hpp"

namespace nuvra::host::bridge {
namespace {

using namespace std::chrono_literals;

// The page's texts that a careless encoding would break: quotes, backslashes, line ends (the
// two Unicode ones end a line in older script engines), a closing script tag, a template
// placeholder, control characters and letters beyond one byte.
const std::string kAwkwardText =
    "she said \"salam\", it's `ok` \\ back\nnext line\r\n\tafter a tab \u2028line\u2029paragraph "
    "</script> ${window.x} \x01\x1f ýaz äöü 🐢";

class Bridge : public testing::HostTest {
 protected:
  // Answers and events arrive from workers; the test's thread hands them on, as the main loop
  // would.
  void on_this_thread(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(work));
    arrived_.notify_all();
  }
  // Runs what arrived until `done`, or gives up after a generous while.
  bool pump_until(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
      std::unique_lock lock(mutex_);
      if (!arrived_.wait_until(lock, until, [&] { return !queued_.empty(); })) return false;
      auto work = std::move(queued_.front());
      queued_.pop_front();
      lock.unlock();
      work();
    }
    return true;
  }
  // Sends one message; the answer texts are collected in order.
  void send(std::string_view message) {
    bridge_->receive(message, [this](const std::string& text) {
      on_this_thread([this, text] { answers_.push_back(text); });
    });
  }
  std::string next_answer() {
    const std::size_t want = taken_ + 1;
    EXPECT_TRUE(pump_until([&] { return answers_.size() >= want; }));
    return answers_.size() >= want ? answers_[taken_++] : std::string();
  }

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::function<void()>> queued_;
  std::vector<std::string> answers_;
  std::size_t taken_ = 0;
  std::vector<std::string> scripts_;  // what the page would have evaluated
  std::function<void(const std::string&)> evaluate_in_page;
  std::vector<ShellRequest> requests_;
  PageEvents page_events_{[this](std::function<void()> work) { on_this_thread(std::move(work)); },
                          [this](const std::string& script) {
                            scripts_.push_back(script);
                            if (evaluate_in_page) evaluate_in_page(script);
                          }};
  CommandTable commands_{HostContext{state_, page_events_, dialogs_, updater_, application_},
                         executor_};
  std::vector<double> zooms_;
  std::unique_ptr<PageBridge> bridge_ = std::make_unique<PageBridge>(
      commands_, [this](ShellRequest request) { requests_.push_back(request); },
      [this](double level) { zooms_.push_back(level); });
};

TEST_F(Bridge, EachMessageIsACommandCallAShellRequestOrACleanRefusal) {
  struct Case {
    std::string message;
    std::string answer;
  };
  const Case cases[] = {
      {R"({"command":"recent_files","args":{}})", R"({"value":[]})"},
      {R"({"command":"recent_files"})", R"({"value":[]})"},  // no args: an empty object
      {R"({"command":"open_recent","args":{"index":99}})", R"({"error":"Faýl tapylmady."})"},
      {R"({"command":"no_such_command","args":{}})",
       R"({"error":"command no_such_command not found"})"},
      {R"({"command":"open_recent","args":[]})",
       R"({"error":"invalid args `index` for command `open_recent`: command open_recent missing required key index"})"},
      {R"({"shell":"reload"})", R"({"error":"unknown shell request"})"},
      {R"({"shell":1,"command":"recent_files"})", R"({"error":"unknown shell request"})"},
      {"", R"({"error":"malformed command call"})"},
      {"not json", R"({"error":"malformed command call"})"},
      {R"({"command":"recent_files")", R"({"error":"malformed command call"})"},
      {R"(["recent_files"])", R"({"error":"malformed command call"})"},
      {R"("recent_files")", R"({"error":"malformed command call"})"},
      {R"({"command":7})", R"({"error":"malformed command call"})"},
      {R"({"args":{}})", R"({"error":"malformed command call"})"},
      {"{\"command\":\"recent_files\",\"args\":{\"x\":\"\\ud800\"}}",
       R"({"error":"malformed command call"})"},
  };
  for (const Case& c : cases) {
    send(c.message);
    EXPECT_EQ(next_answer(), c.answer) << c.message;
  }
  EXPECT_TRUE(requests_.empty());
}

TEST_F(Bridge, TheShellsRequestsAreAnsweredAndHandedToTheShell) {
  send(R"({"shell":"acknowledge_close"})");
  EXPECT_EQ(next_answer(), R"({"value":null})");
  send(R"({"shell":"destroy_window","command":"recent_files"})");  // the shell's word wins
  EXPECT_EQ(next_answer(), R"({"value":null})");
  EXPECT_EQ(requests_, (std::vector{ShellRequest::AcknowledgeClose, ShellRequest::DestroyWindow}));
}

TEST_F(Bridge, AZoomWithinItsBoundsReachesTheShellAndAnyOtherIsRefused) {
  const std::string refused = R"({"error":"zoom level out of range"})";
  const std::pair<std::string, std::string> cases[] = {
      {R"({"shell":"zoom","level":2})", R"({"value":null})"},
      {R"({"shell":"zoom","level":0.5})", R"({"value":null})"},
      {R"({"shell":"zoom","level":3})", R"({"value":null})"},
      {R"({"shell":"zoom","level":3.01})", refused},
      {R"({"shell":"zoom","level":0})", refused},
      {R"({"shell":"zoom","level":"2"})", refused},
      {R"({"shell":"zoom"})", refused},
  };
  for (const auto& [message, answer] : cases) {
    send(message);
    EXPECT_EQ(next_answer(), answer) << message;
  }
  EXPECT_EQ(zooms_, (std::vector{2.0, 0.5, 3.0}));
  EXPECT_TRUE(requests_.empty());
}

TEST_F(Bridge, HugeArgumentsGetAnAnswerAndNothingElse) {
  // A text far beyond the program limit reaches the command whole, which says it is too big.
  send(
      Json{{"command", "check_program"}, {"args", {{"source", std::string(8 << 20, 'a')}}}}.dump());
  EXPECT_EQ(Json::parse(next_answer())["value"][0]["original_message"], "Source exceeds 1 MiB");
  // Nesting no command takes is refused before anything copies it.
  for (const std::size_t depth : {65uz, 1'000'000uz}) {
    send(R"({"command":"check_program","args":{"source":"ýaz 1","x":)" + std::string(depth, '[') +
         std::string(depth, ']') + "}}");
    EXPECT_EQ(next_answer(), R"({"error":"malformed command call"})") << depth;
  }
  // Brackets inside texts are only letters.
  send(R"({"command":"check_program","args":{"source":"ýaz \")" + std::string(100'000, '[') +
       R"(\""}})");
  EXPECT_TRUE(Json::parse(next_answer()).contains("value"));
}

// The page's process or the window goes while a worker command is under way: the command still
// answers once (the shell frees what it kept for the reply), and the run, which can no longer
// ask its question, ends instead of waiting for an answer that cannot come.
TEST_F(Bridge, AReplyAfterTheWindowIsGoneIsGivenOnceAndEventsStop) {
  executor_.hold();
  send(Json{{"command", "run_program"}, {"args", {{"source", "goý a = giriz()"}, {"runId", "r"}}}}
           .dump());
  page_events_.detach();
  bridge_.reset();
  executor_.release();
  const Json answer = Json::parse(next_answer());
  EXPECT_EQ(answer["value"]["diagnostics"][0]["code"], "E210");
  EXPECT_FALSE(page_events_.emit("nuvra-late", Json::object()));
  pump_until([&] {
    std::lock_guard lock(mutex_);
    return queued_.empty();
  });
  EXPECT_TRUE(scripts_.empty());
  EXPECT_EQ(answers_.size(), 1u);
}

TEST(BridgeTexts, InvalidUtf8InAnswersAndEventsIsReplacedNotThrown) {
  EXPECT_EQ(answer_text(std::unexpected(std::string("a\xff"
                                                    "b"))),
            "{\"error\":\"a\xEF\xBF\xBD"
            "b\"}");
  EXPECT_EQ(event_script("nuvra-x", Json{{"t", "\xc3"}}),
            "window.__nuvraDispatch(\"nuvra-x\",{\"t\":\"\xEF\xBF\xBD\"})");
}

// The page's own bridge script in the engine the page runs in, without a window: its messages
// reach the module as it posts them, and answers and events come back as the page reads them.
class PageScript : public Bridge {
 protected:
  void SetUp() override {
    Bridge::SetUp();
    context_ = jsc_context_new();
    evaluate("globalThis.window = globalThis;");
    JSCValue* post =
        jsc_value_new_function(context_, "post", G_CALLBACK(&PageScript::posted), this, nullptr,
                               G_TYPE_NONE, 2, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
    jsc_context_set_value(context_, "__post", post);
    g_object_unref(post);
    // The web view's message handler: a promise of the reply, which carries a string.
    evaluate(
        "window.webkit = { messageHandlers: { nuvra: { postMessage: (message) =>"
        " new Promise((resolve) => __post(message, resolve)) } } };");
    evaluate(kBridgeScript);
    evaluate_in_page = [this](const std::string& script) { evaluate(script); };
  }
  void TearDown() override {
    g_clear_object(&context_);
    Bridge::TearDown();
  }

  static void posted(JSCValue* message, JSCValue* resolve, gpointer data) {
    auto* self = static_cast<PageScript*>(data);
    gchar* text = jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr;
    const std::string body = text ? text : "";
    g_free(text);
    auto* kept = JSC_VALUE(g_object_ref(resolve));
    self->bridge_->receive(body, [self, kept](const std::string& answer) {
      self->on_this_thread([self, kept, answer] {
        // As the web view returns a reply: a string made in the page's context.
        JSCValue* value = jsc_value_new_string(self->context_, answer.c_str());
        g_object_unref(jsc_value_function_call(kept, JSC_TYPE_VALUE, value, G_TYPE_NONE));
        g_object_unref(value);
        g_object_unref(kept);
      });
    });
  }

  std::string evaluate(const std::string& script) {
    if (!context_) return {};
    JSCValue* value =
        jsc_context_evaluate(context_, script.c_str(), static_cast<gssize>(script.size()));
    if (JSCException* exception = jsc_context_get_exception(context_)) {
      ADD_FAILURE() << jsc_exception_get_message(exception) << " in " << script.substr(0, 200);
      jsc_context_clear_exception(context_);
    }
    gchar* text = jsc_value_to_string(value);
    std::string result = text ? text : "";
    g_free(text);
    g_object_unref(value);
    return result;
  }
  bool until_true(const std::string& expression) {
    return pump_until([&] { return evaluate(expression) == "true"; });
  }
  // The text as a script expression made of its UTF-16 units, so no quoting stands between.
  static std::string from_units(const std::string& text) {
    glong count = 0;
    gunichar2* units =
        g_utf8_to_utf16(text.c_str(), static_cast<glong>(text.size()), nullptr, &count, nullptr);
    std::string codes;
    for (glong i = 0; i < count; ++i) codes += std::to_string(units[i]) + ",";
    g_free(units);
    return "String.fromCharCode(" + codes + ")";
  }

  JSCContext* context_ = nullptr;
};

TEST_F(PageScript, AnAwkwardTextComesBackIntactInAnswersAndEvents) {
  evaluate("window.awkward = " + from_units(kAwkwardText) + ";");
  ASSERT_EQ(evaluate("awkward"), kAwkwardText);

  // A rejection carrying the page's text back, a value, and a worker command's value.
  evaluate("nuvra.invoke(awkward).catch((error) => { window.rejected = error; });");
  ASSERT_TRUE(until_true("'rejected' in window"));
  EXPECT_EQ(evaluate("rejected"), "command " + kAwkwardText + " not found");
  evaluate(
      "nuvra.invoke('recent_files').then((value) => { window.recent = JSON.stringify(value); });");
  ASSERT_TRUE(until_true("'recent' in window"));
  EXPECT_EQ(evaluate("recent"), "[]");

  // A run asks its question through an event, is answered with the text, and prints it.
  evaluate(R"(
    nuvra.listen("nuvra-input", (event) => {
      nuvra.invoke("submit_input", { runId: "r", requestId: event.request_id, value: awkward });
    });
    nuvra.invoke("run_program", { source: "goý a = giriz(\"?\")\nýaz a", runId: "r" })
      .then((result) => { window.printed = result.stdout; }, (error) => { window.printed = "rejected: " + error; });
  )");
  ASSERT_TRUE(until_true("'printed' in window"));
  EXPECT_EQ(evaluate("printed"), kAwkwardText + "\n");

  // An event's payload as the host sends it.
  evaluate("nuvra.listen('nuvra-test', (payload) => { window.heard = payload.text; });");
  EXPECT_TRUE(page_events_.emit("nuvra-test", Json{{"text", kAwkwardText}}));
  ASSERT_TRUE(until_true("'heard' in window"));
  EXPECT_EQ(evaluate("heard"), kAwkwardText);
}

TEST_F(PageScript, TheWindowsOwnRequestsAreTheMessagesTheModuleReads) {
  evaluate("nuvra.acknowledgeClose().then((reply) => { window.first = reply; });");
  evaluate("nuvra.destroyWindow().then((reply) => { window.second = reply; });");
  ASSERT_TRUE(until_true("'first' in window && 'second' in window"));
  EXPECT_EQ(evaluate("first"), R"({"value":null})");
  EXPECT_EQ(evaluate("second"), R"({"value":null})");
  EXPECT_EQ(requests_, (std::vector{ShellRequest::AcknowledgeClose, ShellRequest::DestroyWindow}));
}

}  // namespace
}  // namespace nuvra::host::bridge
