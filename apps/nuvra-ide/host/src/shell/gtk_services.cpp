#include "shell/gtk_services.hpp"

#include <future>
#include <memory>

namespace nuvra::host::shell {

void run_on_main_loop(std::function<void()> work) {
  auto* boxed = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

namespace {

// Shows a native chooser on the main loop and waits on this (worker) thread for the answer.
std::optional<std::filesystem::path> ask(GtkWindow* parent, GtkFileChooserAction action,
                                         const FileFilter* filter, const std::string* suggested,
                                         const std::optional<std::filesystem::path>* start) {
  auto answer = std::make_shared<std::promise<std::optional<std::filesystem::path>>>();
  auto result = answer->get_future();
  run_on_main_loop([=] {
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new(nullptr, parent, action, nullptr, nullptr);
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    if (filter) {
      GtkFileFilter* f = gtk_file_filter_new();
      gtk_file_filter_set_name(f, filter->name.c_str());
      gtk_file_filter_add_pattern(f, ("*." + filter->extension).c_str());
      gtk_file_chooser_add_filter(files, f);
    }
    if (start && *start) gtk_file_chooser_set_current_folder(files, (*start)->c_str());
    if (suggested) gtk_file_chooser_set_current_name(files, suggested->c_str());
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE)
      gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
    auto* waiting = new std::shared_ptr<std::promise<std::optional<std::filesystem::path>>>(answer);
    g_signal_connect(
        chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
          auto* promise =
              static_cast<std::shared_ptr<std::promise<std::optional<std::filesystem::path>>>*>(
                  data);
          std::optional<std::filesystem::path> chosen;
          if (response == GTK_RESPONSE_ACCEPT) {
            if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
              chosen = std::filesystem::path(name);
              g_free(name);
            }
          }
          (*promise)->set_value(std::move(chosen));
          delete promise;
          g_object_unref(dialog);
        }),
        waiting);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  });
  return result.get();
}

// One print's answer, given once: a cancelled dialog never finishes, a failed print finishes too.
struct PrintWait {
  std::promise<std::expected<bool, std::string>> answer;
  bool given = false;
  std::string failure;
  void give(std::expected<bool, std::string> value) {
    if (std::exchange(given, true)) return;
    answer.set_value(std::move(value));
  }
};

}  // namespace

std::expected<bool, std::string> print_view(WebKitWebView* view, GtkWindow* parent,
                                            const std::optional<std::filesystem::path>& pdf) {
  auto wait = std::make_shared<PrintWait>();
  auto result = wait->answer.get_future();
  run_on_main_loop([=] {
    WebKitPrintOperation* operation = webkit_print_operation_new(view);
    GtkPageSetup* setup = gtk_page_setup_new();
    GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
    gtk_page_setup_set_paper_size_and_default_margins(setup, a4);
    gtk_paper_size_free(a4);
    webkit_print_operation_set_page_setup(operation, setup);
    g_object_unref(setup);
    auto* held = new std::shared_ptr<PrintWait>(wait);
    g_signal_connect(
        operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer data) {
          (**static_cast<std::shared_ptr<PrintWait>*>(data)).failure = error ? error->message : "?";
        }),
        held);
    g_signal_connect_data(
        operation, "finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer data) {
          PrintWait& waiting = **static_cast<std::shared_ptr<PrintWait>*>(data);
          if (waiting.failure.empty()) {
            waiting.give(true);
          } else {
            waiting.give(std::unexpected(waiting.failure));
          }
        }),
        held,
        +[](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<PrintWait>*>(data); },
        G_CONNECT_DEFAULT);
    if (pdf) {
      GtkPrintSettings* settings = gtk_print_settings_new();
      gtk_print_settings_set_printer(settings, "Print to File");
      gchar* uri = g_filename_to_uri(pdf->c_str(), nullptr, nullptr);
      gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
      g_free(uri);
      gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
      webkit_print_operation_set_print_settings(operation, settings);
      g_object_unref(settings);
      webkit_print_operation_print(operation);
    } else if (webkit_print_operation_run_dialog(operation, parent) ==
               WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
      wait->give(false);
    }
    g_object_unref(operation);  // the print in progress holds its own reference
  });
  return result.get();
}

std::optional<std::filesystem::path> NativeDialogs::open_file(const FileFilter& filter) {
  return ask(parent_, GTK_FILE_CHOOSER_ACTION_OPEN, &filter, nullptr, nullptr);
}

std::optional<std::filesystem::path> NativeDialogs::save_file(
    const FileFilter& filter, const std::string& suggested_name,
    const std::optional<std::filesystem::path>& folder) {
  return ask(parent_, GTK_FILE_CHOOSER_ACTION_SAVE, &filter, &suggested_name, &folder);
}

std::optional<std::filesystem::path> NativeDialogs::pick_folder(
    const std::optional<std::filesystem::path>& start) {
  return ask(parent_, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr, &start);
}

namespace {

struct Job {
  std::function<CommandResult()> work;
  std::function<void(CommandResult)> done;
  std::optional<CommandResult> result;
};

}  // namespace

void GlibExecutor::run_blocking(std::function<CommandResult()> job,
                                std::function<void(CommandResult)> done) {
  auto* state = new Job{std::move(job), std::move(done), std::nullopt};
  GTask* task = g_task_new(
      nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer) {
        // Back on the main loop: hand the result to the caller.
        auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
        job->done(std::move(*job->result));
      },
      nullptr);
  g_task_set_task_data(task, state, [](gpointer data) { delete static_cast<Job*>(data); });
  g_task_run_in_thread(task, [](GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* job = static_cast<Job*>(data);
    job->result = job->work();  // the command table already turned failures into texts
    g_task_return_boolean(task, TRUE);
  });
  g_object_unref(task);
}

}  // namespace nuvra::host::shell
