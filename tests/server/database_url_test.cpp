#include "server/store/database_url.hpp"

#include <gtest/gtest.h>

namespace {

TEST(DatabaseUrl, PasswordsAreTakenOut)
{
    struct Case {
        const char* url;
        const char* shown;
    };
    const Case cases[] = {
        {"postgresql://vxm:secret@db.example/reports", "postgresql://vxm:***@db.example/reports"},
        // The last '@' before the path ends the user's part.
        {"postgresql://vxm:p@ss@db/reports", "postgresql://vxm:***@db/reports"},
        {"postgres://vxm:secret@db:5433", "postgres://vxm:***@db:5433"},
        {"postgresql://vxm:@db/r", "postgresql://vxm:***@db/r"},
        {"postgresql:///reports?host=/run/pg&user=vxm&password=secret&sslmode=disable",
         "postgresql:///reports?host=/run/pg&user=vxm&password=***&sslmode=disable"},
        {"postgresql://db/r?password=secret", "postgresql://db/r?password=***"},
        {"postgresql://a:b@db/r?password=c&password=d",
         "postgresql://a:***@db/r?password=***&password=***"},
        // Nothing to hide: a user without a password, a port's colon, an '@' in the query, a
        // parameter that only ends in "password".
        {"postgresql://vxm@db:5432/r", "postgresql://vxm@db:5432/r"},
        {"postgresql://db:5432/r?application_name=a@b",
         "postgresql://db:5432/r?application_name=a@b"},
        {"postgresql:///r?host=/tmp&oldpassword=x", "postgresql:///r?host=/tmp&oldpassword=x"},
        {"postgresql://", "postgresql://"},
        {"data", "data"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlWithoutPassword(c.url), c.shown) << c.url;
}

} // namespace
