#include "ui/about/licence_text.h"

#include "config.h"

namespace pulsegram {

// In the raw literal every line break and leading blank is part of the text, so its lines start at
// column one, and a closing parenthesis directly followed by a double quote would end it early. A
// percent sign followed by a digit would count as a marker for arg. Sections refer to each other
// by number: 7 names 2 and 3, and 8 names 3, 4, 5 and 10, so renumbering has to follow there. The
// text also describes the program, such as sending over UDP and having no cryptographic functions,
// and has to change when that does.
QString LicenceText() {
    // %1: the company name of the version record. The lines are wrapped to fit
    // the memo's width, so that the memo's own word wrap rarely has to break one.
    return QStringLiteral(R"(Copyright © 2004-2026 %1. All rights reserved.

END-USER LICENCE AGREEMENT FOR VELMORA PULSEGRAM

Please read this agreement carefully before you use Velmora Pulsegram,
including its program files, artwork, documentation and any updates that the
Licensor makes available ("the Software"). It is a legal agreement between
you, either a person or a single organisation, and %1 ("the
Licensor"). By installing, copying or using the Software you accept its terms.
If you do not accept them, do not install or use the Software.

1. GRANT OF LICENCE. The Software is freeware. The Licensor grants you a
non-exclusive, non-transferable, royalty-free licence to install and use any
number of copies of the Software on computers that you own or control, for
private, educational or commercial purposes, including the testing and
monitoring of networks and log servers within your organisation. You may give
unmodified copies of the complete installation package to others free of
charge, provided that this agreement and all copyright notices are kept with
it. You may also make backup copies of the Software for archival purposes.

2. RESTRICTIONS. You may not sell, rent, lease or sublicense the Software, or
include it in a product or service for which a fee is charged, without the
prior written consent of the Licensor. You may not modify, translate, reverse
engineer, decompile or disassemble the Software, except to the extent that the
law applicable to you expressly permits it despite this limitation. You may
not remove or alter any notice of copyright, trade mark or licence shown by
the Software or contained in its files, and you may not distribute the
Software in a changed form or under another name. You may not use the Software
to send messages that are unlawful, abusive or meant to disrupt the systems of
others, or in breach of the terms of use of any network.

3. OWNERSHIP. The Software is licensed, not sold. The Licensor and its
suppliers keep all title, copyright and other intellectual property rights in
the Software, its artwork and its documentation, and in all copies of them.
The names "Velmora" and "Pulsegram" and the Velmora logo are trade marks of
the Licensor. This agreement gives you no right to use them other than to
refer to the Software. The Software collects no personal data and sends
nothing to the Licensor. It shows no advertising and needs no registration.

4. NO WARRANTY. The Software is provided "as is", without warranty of any
kind, express or implied, including but not limited to warranties of
merchantability, fitness for a particular purpose, accuracy and
non-infringement. The Licensor does not warrant that the Software will meet
your requirements, that it will run without interruption or error, that it
will work with every syslog receiver, or that every message it sends will be
delivered. You bear the whole risk as to its quality and performance. Some
jurisdictions do not allow the exclusion of implied warranties, so the above
exclusion may not apply to you; in that case any implied warranty is limited
to the shortest period that the law allows.

5. LIMITATION OF LIABILITY. To the greatest extent permitted by law, in no
event shall the Licensor or its suppliers be liable for any damages
whatsoever, including loss of profits, loss of data, business interruption,
network outage or any other direct, indirect, incidental or consequential
loss, arising out of the use of or inability to use the Software, even if the
Licensor has been advised of the possibility of such damages. Where liability
cannot be excluded, it is limited to the amount that you paid for the
Software. This limitation applies to every claim, whether in contract, in
tort, including negligence, or under any other legal theory.

6. NETWORK USE AND RESPONSIBILITY FOR TRAFFIC. The Software sends syslog
messages as UDP datagrams to the hosts and ports that you enter, and it may
send them repeatedly at the interval you choose, including to broadcast
addresses. You alone are responsible for every message sent with the Software,
for its content and for the load that it places on networks and systems. Send
messages only to systems that you own or are authorised to test. Sending
messages to third parties without permission, or flooding a network or a log
server, may break the law and the rules of your network provider. UDP gives no
confirmation of delivery, and the Software does not check whether a message
has been received or stored. Every message carries the name of your computer
and its local time, as the syslog protocol requires: do not send messages
across networks where that information must not be disclosed.

7. THIRD-PARTY COMPONENTS. The Software uses the Qt toolkit, which is licensed
to you under the GNU Lesser General Public License, version 3 (LGPL). Those
components are not covered by sections 2 and 3 of this agreement: your rights
in them are set out in their own licences, which prevail over this agreement
where the two differ. You may replace the Qt libraries used by the Software
with modified versions of your own. The source code of Qt and the text of the
LGPL are published by The Qt Company and by the Free Software Foundation. The
licence texts are also installed with the Qt libraries on your system.

8. TERMINATION. This licence is effective until terminated. It ends
automatically, without notice, if you fail to comply with any of its terms. On
termination you must stop using the Software and destroy all copies of it in
your possession or control. Sections 3, 4, 5 and 10 survive termination.

9. EXPORT. You agree to comply with all export and re-export laws and
regulations that apply to the Software, and not to export it to any country,
person or organisation to which such export is prohibited. The Software
contains no cryptographic functions.

10. GOVERNING LAW. This agreement is governed by the laws of the country in
which the Licensor has its registered office, without regard to its rules on
conflicts of law. The courts of that place have exclusive jurisdiction over
any dispute arising from this agreement, unless mandatory consumer protection
law gives you the right to bring proceedings in the courts of your home
country. Nothing in this agreement limits the rights that such law gives you.

11. ENTIRE AGREEMENT. This agreement is the entire agreement between you and
the Licensor concerning the Software and supersedes any prior statements,
representations or agreements, written or oral. If any provision is held to be
unenforceable, the remaining provisions stay in full force. A failure to
enforce a right is not a waiver of that right. The headings of the sections
are for convenience only and do not change their meaning. The Licensor may
publish new versions of this agreement with new versions of the Software.

12. CONTACT. Questions about this agreement may be sent to the Licensor
through the contact page of its web site. Bug reports and suggestions for the
Software are welcome there as well. Please state the version shown in the
caption of the main window in every report.

Thank you for choosing Velmora Pulsegram.)")
        .arg(QString::fromUtf8(config::kCompany));
}

}  // namespace pulsegram
