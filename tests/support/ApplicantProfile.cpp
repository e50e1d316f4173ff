/*
 * Holds one fixed set of applicant values, keyed by field name, for tests to share by reference.
 */
#include "support/ApplicantProfile.h"

namespace orvane::test {

const FormProfileValueSet& applicantProfile()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and callers get the same object. Dates are text with the month first, as "12/15/2026"
    // shows. "full_name" has the middle initial and "signature" does not, so a test can tell which
    // of the two went into a box.
    static const FormProfileValueSet values{{
        {"first_name", "Jordan"},
        {"middle_name", "Quinn"},
        {"last_name", "Rivera"},
        {"full_name", "Jordan Q. Rivera"},
        {"date_of_birth", "04/12/1985"},
        {"business_name", "Rivera Consulting LLC"},
        {"dba_name", "Rivera Books"},
        {"entity_type", "LLC"},
        {"address_line_1", "1200 Harbor Way"},
        {"address_line_2", "Apt 4B"},
        {"city", "Springfield"},
        {"state", "IL"},
        {"country", "United States"},
        {"zip", "62704"},
        {"phone", "217-555-0100"},
        {"email", "jordan@example.com"},
        {"ssn", "123-45-6789"},
        {"sin", "046 454 286"},
        {"ein", "12-3456789"},
        {"itin", "912-70-1234"},
        {"ftin", "DE123456789"},
        {"tax_residency", "United States"},
        {"filing_status", "Single"},
        {"passport_number", "X12345678"},
        {"alien_number", "A123456789"},
        {"citizenship_status", "U.S. citizen"},
        {"business_code", "541611"},
        {"employee_id", "E-7781"},
        {"job_title", "Analyst"},
        {"start_date", "03/01/2024"},
        {"bank_routing", "021000021"},
        {"bank_account", "000123456789"},
        {"bank_account_type", "Checking"},
        {"date", "12/15/2026"},
        {"signature", "Jordan Rivera"},
    }};
    return values;
}

} // namespace orvane::test
