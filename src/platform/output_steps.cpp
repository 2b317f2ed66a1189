// output_steps.cpp - preparing an output, putting it in place, and saying what failed.
#include "platform/output_steps.h"

#include <ostream>

#include "cli/messages.h"
#include "platform/standard_name.h"

namespace pewrol {

std::unique_ptr<output> prepare_output(platform& sys, const std::string& name, std::ostream& con) {
  opened<output> made = names_standard_stream(name) ? sys.standard_output() : sys.create(name);
  if (!made.file) say_failed(con, made.why, msg::couldnt_create, output_in_messages(name));
  return std::move(made.file);
}

int write_failed(std::ostream& con, const std::string& name, const status& why) {
  say_failed(con, why, msg::write_failed, output_in_messages(name));
  return 3;
}

int data_failed(std::ostream& con, const carddata& data, const std::string& name) {
  if (data.failure() == carddata::fault::create) {
    say_failed(con, data.failure_status(), msg::couldnt_create_temp);
    return 3;
  }
  return write_failed(con, name, data.failure_status());
}

int put_in_place(std::ostream& con, output& out, const std::string& name) {
  if (status s = out.sync(); !s.ok()) return write_failed(con, name, s);
  if (status s = out.commit(); !s.ok()) return write_failed(con, name, s);
  // The new file is in place from here on, even if making that durable fails.
  if (status s = out.settle(); !s.ok()) return write_failed(con, name, s);
  return 0;
}

}  // namespace pewrol
