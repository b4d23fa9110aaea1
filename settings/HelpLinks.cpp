/*
 * Builds each Help menu address by putting the maker's host or support mail address into a fixed
 * template whose mail subject is already percent-encoded.
 */
#include "settings/HelpLinks.h"

QString ProductPageUrl()
{
    return QStringLiteral("http://%1/morvane-translator-pro.html?src=freeware").arg(QLatin1String(MakerHost));
}

QString HomePageUrl()
{
    return QStringLiteral("http://%1/").arg(QLatin1String(MakerHost));
}

QString SupportMailUrl()
{
    return QStringLiteral("mailto:%1?subject=Question%20for%20Lexorvia").arg(QLatin1String(SupportMailAddress));
}
