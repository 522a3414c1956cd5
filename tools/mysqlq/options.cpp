/*
 * Parses command-line arguments into TQueryToolOptions using a table of rules. Each rule has long
 * names, an optional letter, an argument kind and an apply function, which writes option fields
 * and may set an error text. ParseQueryToolOptions walks argv, finds the rule for each long or
 * short option, gathers its value and calls apply. Apply only assigns, so a later option overrides
 * an earlier one, such as --skip-ssl after --ssl. Afterwards it takes at most one positional
 * argument as the database and rejects table-only options given without --table.
 */
#include "tools/mysqlq/options.h"

#include <charconv>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>
#include <string_view>

const char* const kQueryToolUsage =
    "usage: mysqlq [options] [database]\n"
    "\n"
    "Runs the statements given with -e, or read from standard input, and prints\n"
    "each result set in the mariadb client's batch format. Without statements\n"
    "(standard input a terminal) or with --status, reports the connection.\n"
    "\n"
    "  -h, --host=NAME          server host (localhost)\n"
    "  -P, --port=N             TCP port (3306)\n"
    "  -u, --user=NAME          user name (the login name)\n"
    "  -p, --password[=TEXT]    password; asked for on the terminal when not given\n"
    "  -D, --database=NAME      database to use\n"
    "  -C, --compress           use the compressed protocol\n"
    "      --ssl                use SSL\n"
    "      --ssl-ca=FILE        CA certificates (implies --ssl); also --ssl-capath=DIR\n"
    "      --ssl-cert=FILE      client certificate (implies --ssl)\n"
    "      --ssl-key=FILE       client key (implies --ssl)\n"
    "      --ssl-cipher=LIST    allowed ciphers (implies --ssl)\n"
    "      --ssl-verify-server-cert\n"
    "                           check that the server's certificate names the host\n"
    "                           (implies --ssl)\n"
    "      --skip-ssl           do not use SSL\n"
    "      --connect-timeout=N  seconds to wait for the server (30)\n"
    "      --default-character-set=NAME\n"
    "                           character set of the connection (the server's)\n"
    "  -e, --execute=SQL        run these statements and quit\n"
    "  -q, --quick, --stream    print rows as they arrive instead of storing the result\n"
    "  -N, --skip-column-names  no header line\n"
    "  -B, --batch              accepted; the output is always the batch format\n"
    "  -v, --verbose            report affected rows and insert id on stderr\n"
    "      --local-infile[=0|1] send the local files that LOAD DATA LOCAL INFILE\n"
    "                           statements name (1, the default); 0 refuses them\n"
    "      --status             report the connection (server version, thread id,\n"
    "                           compression, SSL and cipher)\n"
    "      --help               show this help\n"
    "\n"
    "Through the access engine:\n"
    "      --cursor             run each statement as an engine statement and read its\n"
    "                           rows field by field (values printed from the field types)\n"
    "      --table=NAME         print the table through a table cursor (implies --cursor;\n"
    "                           no statements); also --index=NAME, --limit=N, --offset=N\n"
    "                           (--stream and --verbose have no effect on these)\n"
    "      --filter=TEXT        with --table: show only the rows the filter expression\n"
    "                           keeps; --filter-options=case-insensitive,no-partial\n"
    "      --sort=FIELDS        with --table: sort the rows (\"name DESC, id\")\n"
    "      --locate=FIELD=VALUE[;FIELD=VALUE...]\n"
    "                           with --table: print only the first row with these\n"
    "                           values (\"not found\" and status 1 without one);\n"
    "                           --locate-options=case-insensitive,partial\n";

namespace {

// With required, the value is attached after "=" or inside the letter group, or else taken from
// the next argument. With attachedOnly, the value counts only when attached, so apply can receive
// nullopt.
enum class TArgument { none, required, attachedOnly };

using TApply = std::function<bool(TQueryToolOptions&, const std::optional<std::string>&, std::string&)>;

struct TOptionRule {
  std::vector<std::string_view> longNames;
  // Zero means the rule has no short form. No argument letter can be NUL, so FindShort never
  // matches it.
  char shortName;
  TArgument argument;
  TApply apply;
};

// The whole text must be a number within [low, high]; otherwise into is left as it was. For
// example, "80x", "+5", "0" for a port and out-of-range text all fail.
bool ParseNumber(const std::string& text, int low, int high, int& into) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
  into = value;
  return true;
}

// Dereferences the value without a check. Every rule built with Text is of the required kind,
// whose value is always present when apply runs.
TApply Text(std::string TQueryToolOptions::*field, bool impliesSsl = false) {
  return [field, impliesSsl](TQueryToolOptions& o, const std::optional<std::string>& v, std::string&) {
    o.*field = *v;
    if (impliesSsl) o.ssl = true;
    return true;
  };
}

// Ignores any value. This is used only by rules of kind none, which reject a value before apply is
// called.
TApply Flag(bool TQueryToolOptions::*field, bool on) {
  return [field, on](TQueryToolOptions& o, const std::optional<std::string>&, std::string&) {
    o.*field = on;
    return true;
  };
}

// Options of the stock client that change nothing here.
TApply Ignored() {
  return [](TQueryToolOptions&, const std::optional<std::string>&, std::string&) { return true; };
}

TApply Number(int TQueryToolOptions::*field, int low, int high, const char* what) {
  return [=](TQueryToolOptions& o, const std::optional<std::string>& v, std::string& error) {
    // ParseNumber writes straight into the option's field, so a bad value leaves the earlier
    // setting in place while the error ends the parse.
    if (ParseNumber(*v, low, high, o.*field)) return true;
    error = std::string("bad ") + what + " '" + *v + "'";
    return false;
  };
}

// A comma-separated list of words, each switching one flag on.
TApply OptionList(const char* what, std::vector<std::pair<std::string_view, bool TQueryToolOptions::*>> words) {
  // Words are split at commas. A flag is only ever switched on, never off. For example,
  // "case-insensitive," succeeds because the trailing comma leaves nothing to read, while "a,,b"
  // fails on the empty word between the commas. An empty value sets no flag.
  return [what, words](TQueryToolOptions& o, const std::optional<std::string>& v, std::string& error) {
    std::string_view rest = *v;
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      const std::string_view word = rest.substr(0, comma);
      bool known = false;
      // The loop goes through the whole word list, so a name listed twice would set both of its
      // flags.
      for (const auto& [name, flag] : words)
        if (word == name) {
          o.*flag = true;
          known = true;
        }
      if (!known) {
        error = std::string("unknown ") + what + " '" + std::string(word) + "'";
        return false;
      }
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return true;
  };
}

const std::vector<TOptionRule>& OptionTable() {
  // The static table is built once, on first use, and shared by FindLong and FindShort.
  static const std::vector<TOptionRule> table = {
      {{"host"}, 'h', TArgument::required, Text(&TQueryToolOptions::host)},
      {{"port"}, 'P', TArgument::required, Number(&TQueryToolOptions::port, 1, 65535, "port")},
      {{"user"}, 'u', TArgument::required, Text(&TQueryToolOptions::user)},
      // Only an attached value is a password: "-p NAME" asks, and NAME is the database.
      {{"password"},
       'p',
       TArgument::attachedOnly,
       [](TQueryToolOptions& o, const std::optional<std::string>& v, std::string&) {
         // A bare -p or --password leaves v empty. That clears any earlier password and asks for
         // one later; a password given with it clears the request to ask.
         o.password = v;
         o.askPassword = !v;
         return true;
       }},
      {{"database"}, 'D', TArgument::required, Text(&TQueryToolOptions::database)},
      {{"compress"}, 'C', TArgument::none, Flag(&TQueryToolOptions::compress, true)},
      {{"ssl"}, 0, TArgument::none, Flag(&TQueryToolOptions::ssl, true)},
      {{"skip-ssl"}, 0, TArgument::none, Flag(&TQueryToolOptions::ssl, false)},
      {{"ssl-verify-server-cert"},
       0,
       TArgument::none,
       [](TQueryToolOptions& o, const std::optional<std::string>&, std::string&) {
         // Verifying the server certificate needs SSL, so this switches both on.
         o.ssl = o.sslVerifyServerCert = true;
         return true;
       }},
      {{"ssl-ca"}, 0, TArgument::required, Text(&TQueryToolOptions::sslCa, true)},
      {{"ssl-capath"}, 0, TArgument::required, Text(&TQueryToolOptions::sslCaPath, true)},
      {{"ssl-cert"}, 0, TArgument::required, Text(&TQueryToolOptions::sslCert, true)},
      {{"ssl-key"}, 0, TArgument::required, Text(&TQueryToolOptions::sslKey, true)},
      {{"ssl-cipher"}, 0, TArgument::required, Text(&TQueryToolOptions::sslCipher, true)},
      {{"connect-timeout"}, 0, TArgument::required, Number(&TQueryToolOptions::connectTimeout, 0, 1000000, "timeout")},
      {{"default-character-set"}, 0, TArgument::required, Text(&TQueryToolOptions::characterSet)},
      {{"execute"},
       'e',
       TArgument::required,
       [](TQueryToolOptions& o, const std::optional<std::string>& v, std::string&) {
         o.execute = v;
         return true;
       }},
      {{"quick", "stream"}, 'q', TArgument::none, Flag(&TQueryToolOptions::stream, true)},
      {{"skip-column-names"}, 'N', TArgument::none, Flag(&TQueryToolOptions::columnNames, false)},
      {{"column-names"}, 0, TArgument::none, Flag(&TQueryToolOptions::columnNames, true)},
      {{"batch", "silent"}, 'B', TArgument::none, Ignored()},
      {{"no-defaults"}, 0, TArgument::none, Ignored()},
      {{"verbose"}, 'v', TArgument::none, Flag(&TQueryToolOptions::verbose, true)},
      {{"local-infile"},
       0,
       TArgument::attachedOnly,
       [](TQueryToolOptions& o, const std::optional<std::string>& v, std::string& error) {
         // A bare --local-infile turns it on, the same as "=1". Since the rule is attachedOnly,
         // "--local-infile 0" leaves the 0 as a positional argument.
         if (!v || *v == "1") {
           o.localInfile = true;
         } else if (*v == "0") {
           o.localInfile = false;
         } else {
           error = "bad local-infile value '" + *v + "' (0 or 1)";
           return false;
         }
         return true;
       }},
      {{"status"}, 0, TArgument::none, Flag(&TQueryToolOptions::status, true)},
      {{"help"}, '?', TArgument::none, Flag(&TQueryToolOptions::help, true)},
      {{"cursor"}, 0, TArgument::none, Flag(&TQueryToolOptions::cursor, true)},
      {{"table"}, 0, TArgument::required, Text(&TQueryToolOptions::table)},
      {{"index"}, 0, TArgument::required, Text(&TQueryToolOptions::index)},
      {{"limit"}, 0, TArgument::required, Number(&TQueryToolOptions::limit, 0, 2147483647, "limit")},
      {{"offset"}, 0, TArgument::required, Number(&TQueryToolOptions::offset, 0, 2147483647, "offset")},
      {{"filter"},
       0,
       TArgument::required,
       [](TQueryToolOptions& o, const std::optional<std::string>& v, std::string&) {
         o.filter = v;
         return true;
       }},
      {{"filter-options"},
       0,
       TArgument::required,
       OptionList("filter option", {{"case-insensitive", &TQueryToolOptions::filterCaseInsensitive},
                                    {"no-partial", &TQueryToolOptions::filterNoPartial}})},
      {{"sort"}, 0, TArgument::required, Text(&TQueryToolOptions::sort)},
      {{"locate"},
       0,
       TArgument::required,
       [](TQueryToolOptions& o, const std::optional<std::string>& v, std::string&) {
         o.locate = v;
         return true;
       }},
      {{"locate-options"},
       0,
       TArgument::required,
       OptionList("locate option", {{"case-insensitive", &TQueryToolOptions::locateCaseInsensitive},
                                    {"partial", &TQueryToolOptions::locatePartial}})},
  };
  return table;
}

const TOptionRule* FindLong(std::string_view name) {
  // Linear search in table order; the first rule listing the name wins, and "quick" and "stream"
  // both map to one rule.
  for (const TOptionRule& rule : OptionTable())
    for (std::string_view candidate : rule.longNames)
      if (candidate == name) return &rule;
  return nullptr;
}

const TOptionRule* FindShort(char name) {
  for (const TOptionRule& rule : OptionTable())
    if (rule.shortName == name) return &rule;
  return nullptr;
}

}  // namespace

bool ParseQueryToolOptions(int argc, char** argv, TQueryToolOptions& o, std::string& error) {
  // The login name from USER is only the default; -u or --user later in argv replaces it.
  if (const char* login = std::getenv("USER")) o.user = login;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Exactly "--" is not a long option. It falls to the short branch, where '-' is not a letter
    // in the table, and fails as unknown option '--'.
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      // --name, --name=value, or --name value for options that need one.
      const std::size_t eq = arg.find('=');
      // For example, "--port=3307": eq is 6, so name is "port" and the value below is "3307".
      // Without "=", the whole rest of the argument is the name.
      const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      const TOptionRule* rule = FindLong(name);
      if (!rule) {
        error = "unknown option '--" + name + "'";
        return false;
      }
      std::optional<std::string> value;
      if (eq != std::string::npos) value = arg.substr(eq + 1);
      if (rule->argument == TArgument::none && value) {
        error = "option '--" + name + "' takes no argument";
        return false;
      }
      if (rule->argument == TArgument::required && !value) {
        if (i + 1 >= argc) {
          error = "option '--" + name + "' requires an argument";
          return false;
        }
        // The next argument is taken as the value even if it starts with '-'. For example, "--host
        // -x" sets the host to "-x".
        value = argv[++i];
      }
      if (!rule->apply(o, value, error)) return false;
      continue;
    }
    // A lone "-" has size 1, so it is kept as a positional argument.
    if (arg.size() > 1 && arg[0] == '-') {
      // -x flags may be grouped (-CN); a value is attached (-uroot) or follows (-u root).
      for (std::size_t k = 1; k < arg.size(); ++k) {
        const TOptionRule* rule = FindShort(arg[k]);
        if (!rule) {
          error = std::string("unknown option '-") + arg[k] + "'";
          return false;
        }
        std::optional<std::string> value;
        if (rule->argument != TArgument::none) {
          if (k + 1 < arg.size()) {
            // The rest of the group is the value. For example, "-uroot" gives "root", and in
            // "-Cuadmin" C is a flag and u takes "admin".
            value = arg.substr(k + 1);
          } else if (rule->argument == TArgument::required) {
            if (i + 1 >= argc) {
              error = std::string("option '-") + arg[k] + "' requires an argument";
              return false;
            }
            // Only required options take the next argument. A bare -p at the end of a group gets
            // nullopt, and the next argument stays a database name.
            value = argv[++i];
          }
          // Ends the scan of this argument, so the letters of an attached value are not read as
          // further options.
          k = arg.size();
        }
        // A letter of kind none reaches apply with nullopt; the remaining letters of the group are
        // then read in turn.
        if (!rule->apply(o, value, error)) return false;
      }
      continue;
    }
    positional.push_back(arg);
  }
  if (positional.size() > 1) {
    error = "too many arguments";
    return false;
  }
  // The positional database overrides -D or --database wherever they stand in argv.
  if (positional.size() == 1) o.database = positional[0];
  if (!o.table.empty()) {
    // --table prints the table through its own path and reads no statements, so -e is rejected
    // alongside it.
    if (o.execute) {
      error = "--table and --execute cannot be used together";
      return false;
    }
    // --table always runs through the access engine, so it turns on --cursor.
    o.cursor = true;
  } else if (!o.index.empty() || o.limit >= 0 || o.offset > 0) {
    error = "--index, --limit and --offset need --table";
    return false;
  } else if (o.filter || !o.sort.empty() || o.locate || o.filterCaseInsensitive || o.filterNoPartial ||
             o.locateCaseInsensitive || o.locatePartial) {
    error = "--filter, --sort and --locate need --table";
    return false;
  }
  return true;
}
