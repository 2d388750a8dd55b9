// A "new version" that comes up: started with --nuvra-updated PLAN it writes "ok" to started.ok
// beside the plan, as the real program's page does, and stays a moment. With NUVRA_HELPER_SILENT
// set it never confirms and waits to be ended.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) != "--nuvra-updated") continue;
    if (std::getenv("NUVRA_HELPER_SILENT")) {
      ::sleep(60);
      return 0;
    }
    std::string plan = argv[i + 1];
    std::ofstream(plan.substr(0, plan.rfind('/')) + "/started.ok") << "ok";
  }
  ::sleep(1);
  return 0;
}
