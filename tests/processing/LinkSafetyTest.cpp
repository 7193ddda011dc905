#include "ferrywise/processing/LinkSafety.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <unordered_set>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "ferrywise/rules/LinkRuleMatcher.hpp"

#include "support/TemporaryFolder.hpp"

namespace ferrywise {
namespace {

std::optional<InterceptedLink> linkFor(std::string_view text) {
    auto url = Url::parse(text);
    if (!url) {
        ADD_FAILURE() << "does not parse: " << text;
        return std::nullopt;
    }
    auto link = InterceptedLink::make(*url);
    if (!link) {
        ADD_FAILURE() << "is not a link: " << text;
    }
    return link;
}

// A finding in one readable line, so that a table row that fails says what came instead.
std::string describe(const std::optional<LinkSuspicion>& suspicion) {
    if (!suspicion) {
        return "none";
    }
    return std::visit(
        [](const auto& value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, LinkSuspicion::UserInfoImpersonation>) {
                return "userInfo " + value.shown + " -> " + value.actual;
            } else if constexpr (std::is_same_v<T, LinkSuspicion::ImpersonatesInSubdomain>) {
                return "subdomain " + value.known;
            } else if constexpr (std::is_same_v<T, LinkSuspicion::LooksLike>) {
                return "looksLike " + value.known;
            } else if constexpr (std::is_same_v<T, LinkSuspicion::BareAddress>) {
                return "bareAddress";
            } else {
                return "mixedAlphabets";
            }
        },
        suspicion->value());
}

std::string checked(std::string_view url, const std::vector<std::string>& knownHosts = {},
                    const std::unordered_set<std::string>& dismissed = {}) {
    auto link = linkFor(url);
    return link ? describe(LinkSafety::check(*link, knownHosts, dismissed)) : "not a link";
}

struct Row {
    std::string url;
    std::string expected;
    std::vector<std::string> knownHosts = {};
};

void expectRows(const std::vector<Row>& rows) {
    for (const auto& row : rows) {
        EXPECT_EQ(checked(row.url, row.knownHosts), row.expected) << row.url;
    }
}

TEST(LinkSuspicion, MessagesInEnglishAndChinese) {
    auto english = Localization::english();
    const std::vector<std::tuple<LinkSuspicion, std::string, std::string>> cases = {
        {LinkSuspicion::userInfoImpersonation("paypal.com", "evil.example:8080"),
         "Text and destination differ", "This link reads as paypal.com but opens evil.example:8080."},
        {LinkSuspicion::impersonatesInSubdomain("paypal.com"), "Impersonating a known site",
         "This is not paypal.com \u2014 that name is only part of the address."},
        {LinkSuspicion::looksLike("paypal.com"), "Lookalike site",
         "This is one or two characters away from paypal.com, which you have a rule for."},
        {LinkSuspicion::bareAddress(), "Numeric address",
         "This link points at a numeric address rather than a site name."},
        {LinkSuspicion::mixedAlphabets(), "Mixed alphabets",
         "This address mixes alphabets, which is how one site is made to look like another."},
    };
    for (const auto& [suspicion, shortMessage, message] : cases) {
        EXPECT_EQ(suspicion.shortMessage(english), shortMessage);
        EXPECT_EQ(suspicion.message(english), message);
    }
    Localization chinese("zh_CN");
    EXPECT_EQ(LinkSuspicion::bareAddress().shortMessage(chinese), "数字地址");
    EXPECT_EQ(LinkSuspicion::userInfoImpersonation("paypal.com", "evil.example").message(chinese),
              "此链接看起来是 paypal.com，但实际打开的是 evil.example。");
    // A payload that looks like a placeholder is inserted as text, not filled again.
    EXPECT_EQ(LinkSuspicion::looksLike("%@.example").message(english),
              "This is one or two characters away from %@.example, which you have a rule for.");
}

TEST(LinkSafety, BuiltInSitesHaveTheDescribedShape) {
    const auto& sites = LinkSafety::builtInSites();
    std::set<std::string_view> distinct(sites.begin(), sites.end());
    EXPECT_EQ(distinct.size(), sites.size());
    std::vector<std::string_view> threeLabel;
    std::size_t shortFirstLabels = 0;
    for (auto site : sites) {
        EXPECT_EQ(LinkRuleMatcher::normalizedDomain(site), site);
        auto dots = std::count(site.begin(), site.end(), '.');
        if (dots == 2) {
            threeLabel.push_back(site);
        } else {
            EXPECT_EQ(dots, 1) << site;
            EXPECT_EQ(LinkRuleMatcher::registrableDomain(site), site);
        }
        shortFirstLabels += site.find('.') <= 4 ? 1 : 0;
    }
    ASSERT_EQ(threeLabel.size(), 1u);
    auto parent = threeLabel[0].substr(threeLabel[0].find('.') + 1);
    EXPECT_TRUE(distinct.contains(parent)) << threeLabel[0];
    EXPECT_GE(shortFirstLabels, 3u);
    EXPECT_EQ(LinkSafety::confusables().size(), 21u);
    EXPECT_EQ(LinkSafety::confusables().at(U'\u0430'), 'a');
    EXPECT_EQ(LinkSafety::confusables().at(U'\u03BA'), 'k');
}

TEST(LinkSafety, EditDistanceCountsCharactersAndStopsPastTheLimit) {
    const std::vector<std::tuple<std::string, std::string, std::size_t, std::size_t>> cases = {
        {"kitten", "sitting", 3, 3},
        {"paypal", "paypal", 0, 0},
        {"", "abc", 0, 3},  // an empty a is len(b), whatever the limit
        {"abc", "", 5, 3},
        {"abc", "", 1, 2},  // stops once a row exceeds the limit
        {"abcdef", "uvwxyz", 1, 2},
        {"abcdef", "uvwxyz", 10, 6},
        {"e\u0301", "x", 1, 1},                                  // one character, two code points
        {"\U0001F1E9\U0001F1EA", "\U0001F1EB\U0001F1F7", 1, 1},  // one flag for another
        {"caf\u00E9", "cafe", 1, 1},
    };
    for (const auto& [a, b, limit, expected] : cases) {
        EXPECT_EQ(LinkSafety::editDistance(a, b, limit), expected) << a << " / " << b << " limit " << limit;
    }
}

TEST(LinkSafety, NearMissNeedsTheSameEndingAndALongEnoughKnownLabel) {
    const std::vector<std::tuple<std::string, std::string, bool>> cases = {
        {"paypal.com", "paypal.com", false},  // equal
        {"paypall.com", "paypal.com", true},  // a letter doubled
        {"paypa.com", "paypal.com", true},    // a letter dropped
        {"paypa1.com", "paypal.com", true},   // a letter replaced
        {"pyapal.com", "paypal.com", false},  // two letters swapped are two edits
        {"paypal.net", "paypal.com", false},  // same first label, other ending
        {"paypa1.co.uk", "paypal.com", false},
        {"paypal11.com", "paypal.com", false},    // lengths differ by two
        {"instagrm.com", "instagram.com", true},  // 9 characters: one edit
        {"instgrm.com", "instagram.com", false},
        {"welsfaro.com", "wellsfargo.com", true},  // 10 characters: two edits
        {"welsfar.com", "wellsfargo.com", false},
        {"ebey.com", "ebay.com", false},  // known label of 4 characters
        {"hsbcc.com", "hsbc.com", false},
        {"paypa\u0308l.com", "paypal.com", true},  // "ä" written with a combining mark is one character
        {"www.paypal.com", "paypal.com", false},   // first label "www" against "paypal"
        {".paypall.com", "paypal.com", false},     // the rest drops 7 characters from ".paypall.com"
    };
    for (const auto& [candidate, known, expected] : cases) {
        EXPECT_EQ(LinkSafety::isNearMiss(candidate, known), expected) << candidate << " / " << known;
    }
}

TEST(LinkSafety, MailLinksAndLinksWithoutHostGetNoWarning) {
    EXPECT_EQ(checked("mailto:paypal.com@evil.example"), "none");
    EXPECT_EQ(checked("mailto:someone@192.168.0.1"), "none");
    EXPECT_EQ(checked("https:///paypal.com@1.2.3.4/"), "none");
    testing::TemporaryFolder folder;
    auto page = InterceptedLink::make(Url::fromFilePath(folder.write("1.2.3.4.html", "<html></html>")));
    ASSERT_TRUE(page);
    EXPECT_EQ(describe(LinkSafety::check(*page, {}, {})), "none");
}

TEST(LinkSafety, DismissedHostsAreComparedWholeAndLowerCased) {
    // Would trip the user-information test first, the address test otherwise.
    auto url = "https://www.paypal.com@192.168.0.1/";
    EXPECT_EQ(checked(url, {}, {"192.168.0.1"}), "none");
    EXPECT_EQ(checked(url, {}, {"paypal.com"}), "userInfo www.paypal.com -> 192.168.0.1");
    EXPECT_EQ(checked("https://WWW.Paypa1.com/", {}, {"www.paypa1.com"}), "none");
    EXPECT_EQ(checked("https://WWW.Paypa1.com/", {}, {"WWW.Paypa1.com"}), "looksLike paypal.com");
    EXPECT_EQ(checked("https://www.paypa1.com/", {}, {"paypa1.com"}), "looksLike paypal.com");
    // The dismissed form is the host as it travels, not its decoded form.
    EXPECT_EQ(checked("https://xn--pypal-4ve.com/", {}, {"xn--pypal-4ve.com"}), "none");
    EXPECT_EQ(checked("https://xn--pypal-4ve.com/", {}, {"p\u0430ypal.com"}), "looksLike paypal.com");
}

TEST(LinkSafety, UserInformationThatReadsAsAnotherSite) {
    expectRows({
        {"https://paypal.com@evil.example/login", "userInfo paypal.com -> evil.example"},
        {"https://paypal.com@evil.example:8443/", "userInfo paypal.com -> evil.example:8443"},
        {"https://me%40paypal.com@evil.example/", "userInfo me%40paypal.com -> evil.example"},
        {"https://www.paypal.com:secret@evil.example", "userInfo www.paypal.com:secret -> evil.example"},
        {"https://user@evil.example/", "none"},                             // no dot: an ordinary user name
        {"https://evil.example/go@paypal.com", "none"},                     // "@" in the path
        {"https://evil.example?next=paypal.com@x", "none"},                 // "@" in the query
        {"https://evil.example#paypal.com@x", "none"},                      // "@" in the fragment
        {"https://paypal.com@1.2.3.4/", "userInfo paypal.com -> 1.2.3.4"},  // before the address test
    });
}

TEST(LinkSafety, NumericAddresses) {
    expectRows({
        {"http://192.168.0.1/", "bareAddress"},
        {"http://999.999.999.999/", "bareAddress"},  // no range check
        {"http://%31.2.3.4./", "bareAddress"},       // empty pieces left out
        {"http://1..2.3.4/", "bareAddress"},
        {"http://[::1]/", "bareAddress"},
        {"http://[2001:db8::1]:8080/x", "bareAddress"},
        {"http://%EF%BC%91.2.3.4/", "bareAddress"},       // a full-width digit is numeric
        {"http://%D9%A1.%D9%A2.3.4/", "bareAddress"},     // so are Arabic-Indic digits
        {"http://%5Bnot-an-address%5D/", "bareAddress"},  // written in brackets
        {"http://%31.2.3.4.5/", "none"},                  // five pieces
        {"http://1.2.3/", "none"},
        {"http://1.2.3.x/", "none"},
        // Even a site the user has a rule for: the address test comes first.
        {"http://10.0.0.1/", "bareAddress", {"10.0.0.1"}},
    });
}

TEST(LinkSafety, TrustedSitesAndTheirSubdomainsAreQuiet) {
    expectRows({
        {"https://paypal.com/", "none"},
        {"https://www.paypal.com/signin", "none"},
        {"https://a.b.paypal.com/", "none"},
        {"https://PAYPAL.COM/", "none"},
        {"https://mail.acme.example/", "none", {"intranet.acme.example"}},
        // A trusted site is trusted even with a label that mixes alphabets.
        {"https://xn--pple-43d.paypal.com/", "none"},
        {"https://example.org/", "none"},
    });
}

TEST(LinkSafety, TrustedNameUsedAsASubdomainOfAnotherSite) {
    expectRows({
        {"https://paypal.com.evil.example/", "subdomain paypal.com"},
        {"https://paypal.com.account-check.evil.example/", "subdomain paypal.com"},
        {"https://accounts.google.com.evil.example/", "subdomain accounts.google.com"},
        {"https://acme.example.evil.example/", "subdomain acme.example", {"www.acme.example"}},
        {"https://paypal.com-secure.example/", "none"},  // not followed by "."
        // Before the near-miss test: the link's site is also one letter from paypal.com.
        {"https://paypal.com.paypa1.com/", "subdomain paypal.com"},
    });
}

TEST(LinkSafety, LookAlikesOfTrustedSites) {
    expectRows({
        {"https://xn--pypal-4ve.com/", "looksLike paypal.com"},       // Cyrillic а
        {"https://xn--ggle-0nda.com/", "looksLike google.com"},       // Greek ο twice
        {"https://www.xn--ypal-43d9g.com/", "looksLike paypal.com"},  // Cyrillic р and а
        {"https://xn--mbank-eze.example/", "looksLike mybank.example", {"online.mybank.example"}},
        {"https://paypa1.com/", "looksLike paypal.com"},
        {"https://www.paypall.com/", "looksLike paypal.com"},
        {"https://gmai1.com/", "looksLike gmail.com"},
        {"https://bankofamerca.com/", "looksLike bankofamerica.com"},
        {"https://bnkofamerca.com/", "looksLike bankofamerica.com"},  // two edits in 13 characters
        {"https://instgrm.com/", "none"},                             // two edits in 9 characters
        {"https://paypal.net/", "none"},                              // another ending
        {"https://ebey.com/", "none"},                                // known label of 4 characters
        {"https://dhl-express.com/", "none"},
        {"https://x.co/", "none"},
    });
}

TEST(LinkSafety, UserSitesComeBeforeBuiltInOnes) {
    // A rule makes a site trusted, and its look-alikes warned about.
    expectRows({
        {"https://paypa1.com/", "none", {"www.paypa1.com"}},
        {"https://acme-bamk.example/", "looksLike acme-bank.example", {"login.acme-bank.example"}},
        {"https://acme-bamk.example/", "none"},
        // Both sites are one letter away; the user's is named.
        {"https://paypal1.com/", "looksLike paypal2.com", {"paypal2.com"}},
        {"https://paypal1.com/", "looksLike paypal.com"},
        // A rule host that reduces to nothing names no site.
        {"https://.evil.example/", "none", {"", "..."}},
    });
}

TEST(LinkSafety, EachCallSeesTheRuleHostsItIsGiven) {
    // The same link against changing lists, including lists of the same length, on one thread.
    const std::vector<std::pair<std::vector<std::string>, std::string>> calls = {
        {{"www.paypa1.com"}, "none"},
        {{"www.paypa2.com"}, "looksLike paypa2.com"},
        {{}, "looksLike paypal.com"},
        {{"www.paypa1.com"}, "none"},
        {{"www.paypa1.com", "acme.example"}, "none"},
        {{"acme.example", "www.paypa2.com"}, "looksLike paypa2.com"},
    };
    for (const auto& [knownHosts, expected] : calls) {
        EXPECT_EQ(checked("https://paypa1.com/", knownHosts), expected);
    }
    // And on several threads at once, each with its own list.
    auto link = *linkFor("https://paypa1.com/");
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([&, t] {
            std::vector<std::string> knownHosts = {t % 2 == 0 ? "paypa1.com" : "paypa2.com"};
            auto first = describe(LinkSafety::check(link, knownHosts, {}));
            bool stable = true;
            for (int round = 1; round < 200; ++round) {
                stable = stable && describe(LinkSafety::check(link, knownHosts, {})) == first;
            }
            results[t] = stable ? first : "unstable";
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(results,
              (std::vector<std::string>{"none", "looksLike paypa2.com", "none", "looksLike paypa2.com"}));
}

TEST(LinkSafety, MixedAlphabetsWithinOneLabel) {
    expectRows({
        {"https://xn--mied-66d.example/", "mixedAlphabets"},  // Latin with Cyrillic х
        {"https://mi%D1%85ed.example/", "mixedAlphabets"},    // the same, percent-encoded
        {"https://xn--bc-b9b.example/", "mixedAlphabets"},    // Greek α with Latin
        {"https://xn--e1afmkfd.example/", "none"},            // all Cyrillic, Latin in another label
        {"https://%C3%A9%D0%B4.example/", "none"},            // accented Latin is no Latin letter
        {"https://123%D0%B4.example/", "none"},               // digits count as neither
        {"https://xn--mied-66.example/", "none"},             // cut short: stays ASCII
        // A look-alike of a trusted site mixes alphabets too; the look-alike is named.
        {"https://xn--pypal-4ve.com/", "looksLike paypal.com"},
    });
}

TEST(LinkSafety, ConfusableSkeletonComesBeforeAnEarlierNearMiss) {
    // "pаypa.com" (Cyrillic а) is one letter from the link's site and listed first, but the skeleton of
    // the link's site is paypal.com itself.
    EXPECT_EQ(checked("https://xn--pypal-4ve.com/", {"p\u0430ypa.com"}), "looksLike paypal.com");
    // Where the skeleton names no trusted site, the near miss is reported.
    EXPECT_EQ(checked("https://xn--pypal-4ve.net/", {"p\u0430ypai.net"}), "looksLike p\u0430ypai.net");
}

TEST(InterceptedLinkHostForms, DecodedAndEncodedFormsOnlyWhenTheyDiffer) {
    auto forms = linkFor("https://WWW.XN--Mnchen-3ya.de/path")->hostForms();
    ASSERT_TRUE(forms);
    EXPECT_EQ(forms->encoded, "www.xn--mnchen-3ya.de");
    EXPECT_EQ(forms->readable, "www.m\u00FCnchen.de");
    EXPECT_EQ(linkFor("https://Example.com/")->hostForms(), std::nullopt);
    EXPECT_EQ(linkFor("https://xn--99999999999999.example/")->hostForms(), std::nullopt);
    EXPECT_EQ(linkFor("https://xn--.example/")->hostForms(), std::nullopt);
    EXPECT_EQ(linkFor("mailto:a@xn--mnchen-3ya.de")->hostForms(), std::nullopt);
    EXPECT_EQ(linkFor("https:///path")->hostForms(), std::nullopt);
}

}  // namespace
}  // namespace ferrywise
