"""The stories of the demo feed: a fictional news service, "Vornic News".

Every story, place and person here is made up for the demo. The texts carry the mark-up
that real feeds carry and the ticker cleans: "&#8217;" for an apostrophe, "&#38;" for an
ampersand, "&#34;" for a quotation mark, "<br />" line breaks, "<strong>" and "<em>"
emphasis, and descriptions wrapped in CDATA. Titles are shown as found (in capitals), so
they use only the two references the bar decodes in titles: "&amp;" and "&quot;".

Each story is (section, slug, title, description).
"""

SITE = "http://news.vornic.example"

# The top story changes on a clock: one of these leads the feed at a time, so a ticker
# that keeps running sees breaking news.
TOP_STORIES = [
    ("weather", "storm-hella-landfall",
     "Storm Hella makes landfall on the Marren coast",
     "<![CDATA[Winds of up to 140 km/h hit the coast at dawn.<br />Ferries are cancelled "
     "and schools in six districts stay shut today.]]>"),
    ("business", "reserve-bank-cuts-rates",
     "Reserve Bank cuts interest rates for the first time in two years",
     "The bank lowered its main rate to 3.25% and said prices were &#34;back under "
     "control&#34;. Mortgage lenders are expected to follow within days."),
    ("world", "kessel-ridge-miners-rescued",
     "All 14 miners rescued alive at Kessel Ridge",
     "<![CDATA[The last of the miners was brought up shortly after midnight, "
     "<strong>four days</strong> after a tunnel collapsed 600 metres underground.]]>"),
    ("world", "lendra-trade-pact",
     "Finance ministers agree trade pact after all-night talks in Lendra",
     "The deal removes tariffs on farm goods &#38; machinery between eleven countries. "
     "Parliaments still have to approve it."),
    ("science", "aurel-probe-reaches-orbit",
     "Aurel probe reaches orbit around Jupiter's moon Europa",
     "<![CDATA[Mission control confirmed the engine burn at 04:12 UTC.<br />The probe "
     "will search for water beneath the moon&#8217;s icy crust.]]>"),
]

STORIES = [
    ("business", "harlow-motors-jobs",
     "Harlow Motors to create 1,200 jobs at new battery plant",
     "The carmaker&#8217;s plant outside Tessam will build batteries for electric vans "
     "from 2027."),
    ("sport", "city-cup-final",
     "Port Ardent win City Cup final 2-1 in extra time",
     "<![CDATA[Captain Mira Solberg scored the winner in the <strong>112th minute</strong>"
     " in front of 48,000 fans.]]>"),
    ("weather", "weekend-forecast",
     "Weekend forecast: heavy rain in the north, sunshine in the south",
     "Up to 60 mm of rain is expected in the hills on Saturday.<br />The south stays dry "
     "&#38; warm, with highs of 24C."),
    ("science", "ancient-harbour-found",
     "Divers find a 2,000-year-old harbour off Calvi Point",
     "<![CDATA[The stone piers lie four metres under water. &#34;It&#8217;s remarkably "
     "well kept,&#34; said the team&#8217;s leader.]]>"),
    ("world", "marren-valley-floods",
     "Marren Valley floods: thousands return home as water recedes",
     "Army engineers have repaired the dam wall.<br />Drinking water should be safe again "
     "by the end of the week."),
    ("business", "markets-close",
     "Markets: shares rise as oil prices fall for a third day",
     "The Vornic 100 index closed 1.4% higher. Airlines &#38; transport firms gained most."),
    ("science", "malaria-vaccine-trial",
     "New malaria vaccine trial shows 80% protection",
     "<![CDATA[Results from the two-year trial in 9,000 children were published on "
     "Tuesday.<br />Regulators will review the data this autumn.]]>"),
    ("sport", "tennis-open-upset",
     "Teenager Ana Kovi knocks out world number one at the Open",
     "The 17-year-old qualifier won <strong>6-4, 3-6, 7-5</strong> and meets the "
     "defending champion in the quarter-finals."),
    ("world", "rail-strike-called-off",
     "Rail strike called off after pay deal",
     "Trains will run as normal on Monday. The union&#8217;s members vote on the offer "
     "next week."),
    ("technology", "city-wifi-free",
     "Free Wi-Fi for every tram &amp; bus in the capital by spring",
     "The city council approved the plan on Thursday. It <em>will</em> cost 4.2 million "
     "over five years."),
    ("culture", "film-festival-winner",
     "&quot;The Salt Road&quot; wins top prize at Harbour Film Festival",
     "<![CDATA[The jury called Lina Marsh&#8217;s debut &#34;quietly brilliant&#34;.<br />"
     "It opens in cinemas next month.]]>"),
    ("health", "hospital-waiting-times",
     "Hospital waiting times fall to their lowest in five years",
     "Nine in ten patients were seen within four hours in March, figures show."),
]
