#pragma once

#include "core/profiles/FormProfile.h"

namespace orvane::test {

// One person's profile with a real value for every kind of box a form asks the applicant for:
// names, birth date, business, address, contacts, tax and identity numbers, job, bank and the
// signing date. Jordan Q. Rivera, 1200 Harbor Way, Springfield IL 62704.
const FormProfileValueSet& applicantProfile();

} // namespace orvane::test
