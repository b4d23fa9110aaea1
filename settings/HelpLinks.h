#pragma once

#include <QString>

// Where the maker is found: its web site and its support mail address.
inline constexpr char MakerHost[] = "www.lexorvia.example";
inline constexpr char SupportMailAddress[] = "support@lexorvia.example";

// The addresses the Help menu opens.
// The product page: "http://<MakerHost>/morvane-translator-pro.html?src=freeware".
QString ProductPageUrl();
// The maker's home page: "http://<MakerHost>/".
QString HomePageUrl();
// A mail to support with its subject: "mailto:<SupportMailAddress>?subject=Question%20for%20Lexorvia".
QString SupportMailUrl();
