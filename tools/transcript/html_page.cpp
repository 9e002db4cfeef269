/*
 * Turns the merged script into one HTML page. formatHtmlPage writes the frame: the escaped title,
 * the inline style, and, when a line table was given, a coverage strip. Then comes a JSON script
 * element with every entry, then the inline script that reads that element and draws the list.
 * coverageBins splits the table's lines into bins for the strip. jsonForScriptElement and
 * entriesJson make sure no text from a recording can end the JSON element early. The status
 * strings set by wholeScript ("recorded", "not recorded", "not in table", or null) decide both the
 * bins and the numeric status each entry carries.
 */
#include "transcript/html_page.h"

#include <algorithm>
#include <cstring>

#include "transcript/json_text.h"

namespace {

// A null status means the script was built without a line table, so it matches no status.
bool hasStatus(const ScriptLine& line, const char* status) {
  return line.status != nullptr && std::strcmp(line.status, status) == 0;
}

// Works byte by byte: UTF-8 multibyte sequences use only bytes 0x80 and above, so Chinese text
// passes through unchanged. The quotes are escaped too, so the result can also stand inside an
// attribute.
std::string htmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// A bin's colour by the share of it recorded: pale red for none, through
// yellow, to green for all of it.
std::string binColour(const CoverageBin& bin) {
  // share runs from 0 to 100 in whole percent, and 0 when the bin is empty. For example, 3 of 4
  // lines recorded gives share 75, hue 75*130/100 = 97 and lightness 88 - 37 = 51, so the colour
  // is hsl(97,65%,51%).
  const int64_t share = bin.lines == 0 ? 0 : bin.recorded * 100 / bin.lines;
  const int64_t hue = share * 130 / 100;
  const int64_t lightness = 88 - share * 50 / 100;
  return "hsl(" + std::to_string(hue) + ",65%," + std::to_string(lightness) + "%)";
}

// The strip has one rect per bin, one unit wide. The viewBox is as wide as the bin count, and with
// preserveAspectRatio="none" the bins stretch across the page. data-line carries the bin's first
// line number; the page script's click handler looks this number up in the entries.
std::string coverageStrip(const std::vector<ScriptLine>& script, const Coverage& coverage) {
  const std::vector<CoverageBin> bins = coverageBins(script);
  // Counts lines, while coverage.missing counts runs of missing lines; the text shows both.
  const int64_t missing = coverage.tableLines - coverage.recorded;
  std::string out = "<section id=\"coverage\"><p id=\"totals\">已收录 " + std::to_string(coverage.recorded) +
                    " / " + std::to_string(coverage.tableLines) + " 句（" +
                    percent(coverage.recorded, coverage.tableLines) + "），缺 " + std::to_string(missing) +
                    " 句，共 " + std::to_string(coverage.missing.size()) + " 段待重玩";
  if (!coverage.notInTable.empty()) out += "；表外已录 " + std::to_string(coverage.notInTable.size()) + " 句";
  out += "</p>\n<svg id=\"strip\" role=\"img\" aria-label=\"收录分布\" viewBox=\"0 0 " +
         std::to_string(bins.size()) + " 10\" preserveAspectRatio=\"none\">";
  for (size_t i = 0; i < bins.size(); ++i) {
    const CoverageBin& bin = bins[i];
    out += "<rect class=\"bin\" x=\"" + std::to_string(i) + "\" y=\"0\" width=\"1\" height=\"10\" fill=\"" +
           binColour(bin) + "\" data-line=\"" + std::to_string(bin.first) + "\" data-recorded=\"" +
           std::to_string(bin.recorded) + "\" data-lines=\"" + std::to_string(bin.lines) + "\"><title>" +
           std::to_string(bin.first) + "–" + std::to_string(bin.last) + "：" + std::to_string(bin.recorded) +
           " / " + std::to_string(bin.lines) + "</title></rect>";
  }
  return out + "</svg></section>\n";
}

// The entries as [line, speaker, text, status]: 0 no table, 1 recorded,
// 2 not recorded, 3 not in table.
std::string entriesJson(const std::vector<ScriptLine>& script) {
  JsonValue entries = JsonValue::array();
  for (const ScriptLine& line : script) {
    // These numbers index statusClass and statusText in kScript, so 2 gets the "missing" class and
    // 3 the "extra" class there.
    const int status = line.status == nullptr               ? 0
                       : hasStatus(line, "recorded")         ? 1
                       : hasStatus(line, "not recorded")     ? 2
                                                             : 3;
    entries.push_back(JsonValue::array({line.line, line.speaker, line.text, status}));
  }
  // Each entry is an array rather than an object, which keeps the page small for long scripts. The
  // replace handler turns malformed UTF-8 into U+FFFD instead of throwing.
  return jsonForScriptElement(entries.dump(-1, ' ', false, JsonValue::error_handler_t::replace));
}

// On screens up to 600px wide, the text moves to its own grid row under the number and speaker.
// For print, the controls and the strip are hidden and the header stops being sticky.
const char kStyle[] = R"(<style>
:root{--ink:#1f2328;--muted:#6b7280;--line:#e5e7eb;--accent:#2563eb;
font-family:"PingFang SC","Hiragino Sans GB","Microsoft YaHei","Noto Sans CJK SC","Source Han Sans SC","WenQuanYi Micro Hei",sans-serif}
body{margin:0;color:var(--ink);background:#fff;line-height:1.6}
header{position:sticky;top:0;background:#fafafa;border-bottom:1px solid var(--line);padding:.6rem 1rem;z-index:1}
h1{font-size:1.2rem;margin:0 0 .4rem}
#controls{display:flex;flex-wrap:wrap;gap:.5rem;align-items:center}
#search{flex:1 1 14rem;font:inherit;padding:.3rem .5rem;min-width:0}
#speaker{font:inherit;padding:.3rem;max-width:100%}
#count{color:var(--muted);font-size:.9rem}
#coverage p{margin:.4rem 0 .2rem;font-size:.9rem}
#strip{display:block;width:100%;height:1.6rem;cursor:pointer;border:1px solid var(--line)}
#strip .bin:hover{opacity:.7}
main{padding:0 1rem 2rem}
ol{list-style:none;margin:0;padding:0}
.entry{display:grid;grid-template-columns:5.5rem 7rem 1fr;gap:.6rem;padding:.35rem 0;border-bottom:1px solid var(--line)}
.num{color:var(--muted);font-variant-numeric:tabular-nums;text-align:right}
.who{font-weight:600;overflow-wrap:anywhere}
.say{white-space:pre-wrap;overflow-wrap:anywhere}
.missing{color:#9ca3af}.missing .who{font-weight:400}
.extra .num{color:#b45309}
.flash{background:#fef9c3}
#more{height:1px}
@media (max-width:600px){.entry{grid-template-columns:4rem 1fr}.say{grid-column:1/-1}header{position:static}}
@media print{header{position:static;background:none;border:0}#controls,#strip{display:none}
.entry{break-inside:avoid}main{padding:0}body{font-size:10.5pt}}
</style>
)";

// shown holds indices into data for the entries that pass the filters, and drawn counts how many
// of them are already in the list. draw appends one CHUNK, or up to upTo. The observer on the
// empty #more element, with an 800px margin, draws the next chunk before the reader reaches the
// end. Before printing, everything is drawn. When a strip bin is clicked, the filters are cleared
// so its line is among shown. Then enough is drawn that list.children[at] exists before it is
// scrolled to.
const char kScript[] = R"(<script>
(function(){
"use strict";
var data=JSON.parse(document.getElementById("entries").textContent);
var list=document.getElementById("list"),search=document.getElementById("search"),
    speaker=document.getElementById("speaker"),count=document.getElementById("count"),
    more=document.getElementById("more");
var CHUNK=400,shown=[],drawn=0,folded=null;
var statusClass=["","","missing","extra"],statusText=["","","未收录","表外"];
// Lower-cased "speaker\ntext" per entry, made at the first search.
function haystack(){
  if(!folded){folded=new Array(data.length);
    for(var i=0;i<data.length;i++)folded[i]=(data[i][1]+"\n"+data[i][2]).toLowerCase();}
  return folded;
}
function row(e){
  var li=document.createElement("li");li.className="entry "+statusClass[e[3]];li.dataset.line=e[0];
  var n=document.createElement("span");n.className="num";n.textContent=e[0];
  var w=document.createElement("span");w.className="who";w.textContent=e[1];
  if(statusText[e[3]])w.title=statusText[e[3]];
  var s=document.createElement("span");s.className="say";s.textContent=e[2];
  li.appendChild(n);li.appendChild(w);li.appendChild(s);return li;
}
function draw(upTo){
  var end=Math.min(shown.length,Math.max(drawn+CHUNK,upTo||0)),frag=document.createDocumentFragment();
  for(var k=drawn;k<end;k++)frag.appendChild(row(data[shown[k]]));
  list.appendChild(frag);drawn=end;
}
function apply(){
  var q=search.value.trim().toLowerCase(),who=speaker.selectedIndex>0?speaker.value:null,hay=q?haystack():null;
  shown=[];
  for(var i=0;i<data.length;i++){
    if(who!==null&&data[i][1]!==who)continue;
    if(q&&hay[i].indexOf(q)<0)continue;
    shown.push(i);
  }
  list.textContent="";drawn=0;draw();
  count.textContent=shown.length+" / "+data.length+" 条";
}
// The speakers, most lines first.
var bySpeaker={};
data.forEach(function(e){bySpeaker[e[1]]=(bySpeaker[e[1]]||0)+1;});
Object.keys(bySpeaker).sort(function(a,b){return bySpeaker[b]-bySpeaker[a]||(a<b?-1:1);}).forEach(function(name){
  var o=document.createElement("option");o.value=name;o.textContent=(name||"（无说话人）")+"（"+bySpeaker[name]+"）";
  speaker.appendChild(o);
});
search.addEventListener("input",apply);
speaker.addEventListener("change",apply);
new IntersectionObserver(function(seen){if(seen[0].isIntersecting&&drawn<shown.length)draw();},
  {rootMargin:"800px"}).observe(more);
window.addEventListener("beforeprint",function(){draw(shown.length);});
// A bin of the coverage strip: to its first line, with the filters cleared.
var strip=document.getElementById("strip");
if(strip)strip.addEventListener("click",function(ev){
  var bin=ev.target.closest(".bin");if(!bin)return;
  if(search.value||speaker.selectedIndex>0){search.value="";speaker.selectedIndex=0;apply();}
  var line=bin.dataset.line,at=-1;
  for(var k=0;k<shown.length;k++)if(data[shown[k]][0]===line){at=k;break;}
  if(at<0)return;
  draw(at+CHUNK);
  var li=list.children[at];li.scrollIntoView({block:"center"});
  li.classList.add("flash");setTimeout(function(){li.classList.remove("flash");},1500);
});
apply();
performance.mark("entries-drawn");  // for the benchmarks: the first chunk is on the page
})();
</script>
)";

}  // namespace

// Only table lines are binned; lines with status "not in table" or null are left out.
std::vector<CoverageBin> coverageBins(const std::vector<ScriptLine>& script) {
  std::vector<const ScriptLine*> table;
  for (const ScriptLine& line : script) {
    if (hasStatus(line, "recorded") || hasStatus(line, "not recorded")) table.push_back(&line);
  }
  // With fewer table lines than kCoverageBins, each line gets its own bin. An empty table gives no
  // bins, so the loop never divides by zero.
  const size_t count = std::min(kCoverageBins, table.size());
  std::vector<CoverageBin> bins(count);
  for (size_t i = 0; i < count; ++i) {
    // Integer split, so bins differ by at most one line and none is empty. For example, with 250
    // lines in 100 bins, bin 0 covers indices 0–2 (2 lines) and bin 99 covers 247–250 (3 lines).
    const size_t begin = i * table.size() / count, end = (i + 1) * table.size() / count;
    CoverageBin& bin = bins[i];
    // first and last come from the first and last table line in the bin, which assumes the lines
    // are in number order.
    bin.first = table[begin]->number;
    bin.last = table[end - 1]->number;
    bin.lines = static_cast<int64_t>(end - begin);
    for (size_t k = begin; k < end; ++k) bin.recorded += hasStatus(*table[k], "recorded") ? 1 : 0;
  }
  return bins;
}

std::string jsonForScriptElement(const std::string& json) {
  std::string out;
  // Leaves some headroom for the six-byte escapes.
  out.reserve(json.size() + json.size() / 16);
  for (size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xE2' && i + 2 < json.size() && json[i + 1] == '\x80' &&
               (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
      out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string formatHtmlPage(const std::string& title, const std::vector<ScriptLine>& script,
                           const Coverage* coverage) {
  // The title is escaped for both <title> and <h1>.
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"generator\" content=\"Tallowick transcript\">\n<title>" +
      htmlEscaped(title) + "</title>\n" + kStyle + "</head>\n<body>\n<header>\n<h1>" + htmlEscaped(title) +
      "</h1>\n";
  if (coverage != nullptr) out += coverageStrip(script, *coverage);
  // The entries element and the #list and #more elements must come before kScript, because the
  // script looks them up as soon as it runs.
  out +=
      "<div id=\"controls\"><input id=\"search\" type=\"search\" placeholder=\"搜索台词或说话人\" "
      "aria-label=\"搜索\"><select id=\"speaker\" aria-label=\"说话人\"><option>"
      "全部说话人</option></select><span id=\"count\"></span></div>\n</header>\n"
      "<main><ol id=\"list\"></ol><div id=\"more\"></div></main>\n"
      "<script type=\"application/json\" id=\"entries\">" +
      entriesJson(script) + "</script>\n" + kScript + "</body>\n</html>\n";
  return out;
}
