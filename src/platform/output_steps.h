// output_steps.h - the steps every writer takes with its output file, and the
// messages of their failures.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "card/data.h"
#include "platform/platform.h"

namespace pewrol {

// The messages below name the output `name` as output_in_messages() does:
// "standard output" for "-".

// Prepares the output `name` on `sys`: standard output for "-". Null, with
// "Couldn't create NAME" and the reason printed, when it is refused.
std::unique_ptr<output> prepare_output(platform& sys, const std::string& name, std::ostream& con);

// Reports a failed write on `name` ("Write failed on NAME" and the reason);
// returns the exit status, 3.
int write_failed(std::ostream& con, const std::string& name, const status& why);

// Reports what went wrong with the data held for the output `name`: no
// spool file could be made, or a write failed; returns 3.
int data_failed(std::ostream& con, const carddata& data, const std::string& name);

// Makes what was written to `out` durable and puts it in place; a failure is
// reported as one of `name`. Returns 0 or 3. After a failure of the last step
// the new file is in place all the same.
int put_in_place(std::ostream& con, output& out, const std::string& name);

}  // namespace pewrol
