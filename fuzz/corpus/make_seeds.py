#!/usr/bin/env python3
"""Writes the small seed inputs of the fuzz targets (run from this folder; the files are kept in git).
Every seed is a valid or nearly valid input of its reader, so the fuzzer starts on the paths that
real files take. The JPEG seeds in jpeg_reduced/ were written with Qt's JPEG writer."""
import io, os, struct, zipfile, zlib

def put(target, name, data):
    os.makedirs(target, exist_ok=True)
    with open(os.path.join(target, name), 'wb') as f:
        f.write(data if isinstance(data, bytes) else data.encode('utf-8'))

def copy_demo(target, name):
    with open(os.path.join('..', '..', 'data', name), 'rb') as f:
        put(target, 'demo-' + os.path.basename(name).lower(), f.read())

# --- XML, settings, design files
links = ('<?xml version="1.0" encoding="UTF-8"?>\n<product><master mid="frame" orgname="image" w="100">'
         '<border size="2"/></master><page><link mref="frame" x="10"/><link mref="frame" x="60">'
         '<caption text="two"/></link></page></product>')
put('xml_doc', 'master-links.xml', links)
put('xml_doc', 'latin1.xml', '<?xml version="1.0" encoding="ISO-8859-1"?><a b="x"><c/>text</a>')
# Documents that declare entities are refused before anything is read; a document type
# without declarations still reads.
put('xml_doc', 'nested-entities.xml', '<?xml version="1.0"?>\n<!DOCTYPE a [<!ENTITY e0 "xxxxxxxxxx">'
    '<!ENTITY e1 "&e0;&e0;&e0;&e0;"><!ENTITY % p "<!ELEMENT a ANY>"> %p;]><a n="&e1;">&e1;</a>')
put('xml_doc', 'doctype-only.xml', '<!DOCTYPE a SYSTEM "a.dtd"><a>&amp;&#65;</a>')
for name in ('Design.dat', 'Forms.dat'):
    copy_demo('xml_doc', name)
copy_demo('style_sheet', 'Design.dat')
put('style_sheet', 'masters-tables.xml',
    '<design><font style="F" size="12" bold="true"/><font style="G" master="F" bold="false"/>'
    '<button style="B" master="Later" font="F" bg_border_left="2"/><button style="Later" master="B"/>'
    '<panel style="P" border_left="4" color="parent"/><panel style="P" master="P" color="#102030"/>'
    '<table style="T" align="left"><tr valign="top"><td control="a" colspan="2147483647"/></tr><!-- c -->'
    '<tr><td control="b" rowspan="3"/><x/></tr></table>'
    '<imageview style="I" shadow_blur="1,5" focus_frame_pen_style="dot"/><slider style="S"/></design>')
ini = ('<?xml version="1.0" encoding="UTF-8"?><ini><group id="Main"><value id="Title">Photo lab</value>'
       '<value id="Colour">#FF8000</value><group id="Sub"><text id="Hello">Hallo \u00e4</text></group>'
       '<locvalue id="Empty"></locvalue><Plain>5</Plain></group></ini>')
put('settings_file', 'groups.xml', ini)
copy_demo('settings_file', 'Texts.dat')
copy_demo('settings_file', 'smarthint.dat')
put('style_attr', 'styles.xml', '<design><style name="b" backpainting="fillcolor" align="center" valign="bottom" '
    'pen="dash" fillmode="TileLeftTop" fillspace="center" usecaption="AsHint" transparent="true" '
    'color="$00FF8000" width="12"/><splitter position="horizontal" resize="left"/></design>')
copy_demo('style_attr', 'Design.dat')

# --- protected data
plain = b'<?xml version="1.0"?><ini><value id="a">1</value></ini>'
put('stored_data', 'plain.xml', plain)
buf = io.BytesIO()
with zipfile.ZipFile(buf, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('data.xml', plain)
put('stored_data', 'packed.zip', buf.getvalue())
put('stored_data', 'scrambled-head.bin', b'QVXr' + bytes((i * 37) & 0xFF for i in range(48)))
put('stored_data', 'long-zip-head.bin', b'QVXr\x3e\xa9\x68\xf4' + buf.getvalue())
put('stored_data', 'des-head.bin', b'QVXr\x3e\xa9\x68\xf5' + bytes(range(32)))
put('xml_doc', 'packed.zip', buf.getvalue())

# --- binary patches: header, source digest, copies, adds, result digest
def num(v): return struct.pack('>I', v)
put('bdiff_patch', 'copy-add.bdiff', b'BDIFFa' + num(64) + bytes([0x03]) + num(16) + bytes([0x80]) + num(6)
    + b'abcdef' + bytes([0x81]) + b'ghijklm')
put('bdiff_patch', 'long-lengths.bdiff', b'BDIFFa' + num(256) + bytes([0x00]) + num(0) + num(200)
    + bytes([0x41]) + bytes(16))

# --- metadata database
def i32(v): return struct.pack('<i', v)
def wide(tag, text): return i32(tag) + i32(len(text)) + text.encode('utf-16-le')
entry = (i32(4) + i32(32) + struct.pack('<d', 45000.5) + wide(1024, 'IMG_0001.JPG') + i32(256) + struct.pack('<q', 123456)
         + i32(16) + i32(4000) + i32(3000) + i32(64) + struct.pack('<d', 44999.25) + i32(128) + struct.pack('<d', 44990.0)
         + i32(512) + i32(5) + b'Canon' + i32(4096) + i32(0) + i32(131072) + i32(6) + wide(8192, 'beach,sea') + i32(16384))
put('meta_data_db', 'one-folder.mdb', b'MDB' + i32(65536) + struct.pack('<f', 1.1) + i32(2) + i32(1) + i32(1)
    + wide(1024, '/home/user/Pictures/') + i32(2) + i32(1) + entry + i32(32768))

# --- PCX: 8-bit palette, run-length coded, 4x2
def pcx(width, height, bits, planes, lines, rle=True, version=5, palette=b''):
    bpl = (width * bits + 15) // 16 * 2
    head = bytes([0x0A, version, 1 if rle else 0, bits]) + struct.pack('<4H', 0, 0, width - 1, height - 1)
    head += struct.pack('<2H', 72, 72) + bytes(48) + bytes([0, planes]) + struct.pack('<2H', bpl, 1)
    head += bytes(128 - len(head))
    return head + lines + palette
put('pcx', 'palette8.pcx', pcx(4, 2, 8, 1, bytes([0xC4, 7, 1, 2, 3, 0xC1, 200]), palette=b'\x0c' + bytes(range(256)) * 3))
put('pcx', 'rgb24.pcx', pcx(2, 2, 8, 3, bytes([0xC6, 255, 0xC6, 0]), rle=True))
put('pcx', 'mono.pcx', pcx(16, 2, 1, 1, bytes([0xAA, 0x55, 0xFF, 0x00]), rle=False))
put('pcx', 'ega4.pcx', pcx(8, 1, 1, 4, bytes([0x0F, 0, 0xF0, 0, 0xFF, 0, 0x00, 0]), rle=False, version=3))

# --- JPEG 2000 boxes
def box(t, payload): return struct.pack('>I', 8 + len(payload)) + t + payload
ihdr = box(b'ihdr', struct.pack('>IIHBBBB', 480, 640, 3, 7, 7, 0, 0))
jp2 = box(b'jP  ', b'\r\n\x87\n') + box(b'ftyp', b'jp2 \0\0\0\0jp2 ') + box(b'jp2h', ihdr + box(b'colr', b'\x01\0\0\0\0\0\x10'))
put('jp2_header', 'header.jp2', jp2)
put('jp2_header', 'xlbox.jp2', struct.pack('>I', 1) + b'jp2h' + struct.pack('>Q', 16 + len(ihdr)) + ihdr)

# --- PNG: grey with tRNS, palette with alpha, RGBA
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xFFFFFFFF)
def png(w, h, colour, depth, rows, extra=b''):
    raw = b''.join(b'\0' + r for r in rows)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, colour, 0, 0, 0)) + extra
            + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'tEXt', b'Comment\0seed') + chunk(b'IEND', b''))
put('png_header', 'rgba.png', png(2, 2, 6, 8, [bytes([255, 0, 0, 128, 0, 255, 0, 255])] * 2))
put('png_header', 'palette-trns.png', png(2, 1, 3, 8, [bytes([0, 1])],
    chunk(b'PLTE', bytes([255, 0, 0, 0, 0, 255])) + chunk(b'tRNS', bytes([0, 255]))))
put('png_header', 'grey-trns.png', png(2, 1, 0, 8, [bytes([10, 200])], chunk(b'tRNS', b'\0\x0a')))

# --- text and formats
put('text_decoding', 'marked.txt', b'\xef\xbb\xbfGr\xc3\xbc\xc3\x9fe \xe2\x82\xac \xf0\x9f\x93\xb7')
put('text_decoding', 'ansi.txt', b'Gr\xfc\xdfe \x80 \x93quoted\x94')
put('text_decoding', 'bad-utf8.txt', b'\xef\xbb\xbf\xc3\x28 \xe2\x82 \xed\xa0\x80')
put('format', 'placeholders.txt', '%d photos, %.2f %s, %1:s %-8s|%8.3e|%x|%u|%g|%n|%m|%p|%%|%*d|%.*s')
put('format', 'indexes.txt', 'Order %0:d of %5:s: %6:f EUR (%2:s)')

# --- product elements: a print area with a background photo, a frame, decorations, parameters
put('element_xml', 'frame-and-photo.xml',
    '<print_def client_h_center="150" client_v_center="100" client_h_size="300" client_v_size="200" usage="1">'
    '<picture_def client_h_center="80,5" client_v_center="60" client_h_size="100" client_v_size="70" angle="190"'
    ' fixed="true" overlay="false" tag="3" version="1.1"><photo_def client_h_center="50" client_v_center="35"'
    ' client_h_size="133.33" client_v_size="100" pos_align="6"><file filename="File_001.jpg" width="4000"'
    ' height="3000" original_filename="{Data}\\Images\\PhotoBook\\EmptyPhoto.jpg" transferid="T1"/>'
    '<relative_position_data hsize_ratio="0.75" vsize_ratio="1" hcenter_ratio="0.5" vcenter_ratio="0.5"/>'
    '</photo_def></picture_def><deco_def client_h_size="20" client_v_size="20" pos_align="8">'
    '<file filename="C:\\Users\\anna\\Pictures\\star.png"/></deco_def></print_def>')
put('element_xml', 'param-declarations.xml',
    '<param_declarations><!-- months --><param dispname="Start month" name="StartMonth" default_value="1"'
    ' is_ui_param="true" target="CurrentPage" format="MMMM"/><param name="Year" is_ui_param="0"/>'
    '<param name="Colour" target="selectedelements"/></param_declarations>')
put('element_xml', 'odd-numbers.xml',
    '<photo_def client_h_center="1e30" client_v_center="-0" client_h_size="0" client_v_size="NaN" pos_align="11"'
    ' angle="-1e300"><file filename=""/></photo_def>')

# --- catalogue and exchange settings
put('products_catalogue', 'devices.xml', '<productsdef version="1.0"><master mid="m" orgname="item" size="9x13"/>'
    '<group id="G" keywords="a, b" calyear="2027" calmonth="3" cal_int_start_year="2027" cal_int_start_month="2"'
    ' cal_int_end_year="2028"><subgroup defchild="P"/><product id="P"><subgroup defchild="x"/><item id="x"/>'
    '<link mref="m" id="y"/></product><override copy="true" id="Q" calmonth="5"/>'
    '<copyitem copyfrom="Q" id="R"/><tabs><Text selected="true"/></tabs></group></productsdef>')
put('products_catalogue', 'refused.xml', '<productsdef version="1.0"><group id="g"><product id="p"/></group></productsdef>')
copy_demo('products_catalogue', 'Products.dat')
# --- stock backgrounds
copy_demo('stock_backgrounds', 'Backgrounds.dat')
put('stock_backgrounds', 'groups.xml', '<?xml version="1.0"?><x/><background_inventory><group max_width="x" '
    'exclusive_product_ids=" Q ,"><background file="{Data}\\none.jpg" md5="00" default="yes" tile="1" '
    'pb_min_ratio="1,5" keywords="{[lang]All} ,a"><c file="t.jpg"/><c/></background><other/></group>'
    '<group keywords="books" usage_filter="page"><background file="/" md5="" default="true"/></group>'
    '</background_inventory>')
# --- files of the application switches and picture lists handed over
put('app_switch_files', 'wipe-operator.xml', '<xchgdef><protocol_config type="XTCI"/><protocol_config type="wipe">'
    '<servers/></protocol_config><PROTOCOL_CONFIG type="Wipe"><operator id="-9223372036854775808" locale="de_DE"/>'
    '</PROTOCOL_CONFIG></xchgdef>')
put('app_switch_files', 'expo-folder.txt', '/tmp\r\nsecond line\r\n')
put('external_picture_lists', 'image-list.xml', '<?xml version="1.0"?><x><Imagelist><Other>/a.jpg</Other>'
    '<Image>/pics/b.jpg</Image><Image/><Image>/gone</Image></Imagelist></x>')
put('external_picture_lists', 'import-lines.txt', b'\xef\xbb\xbf/pics/a.jpg\r\n\r\n/gone/b|c;d).png\n')
put('exchange_settings', 'cut.xml', '<x><XCHG id="a.b" type="xtci"/><xchg id="c"/><xchg id="d" type="wipe"/></x>')
copy_demo('exchange_settings', 'XChg.dat')
put('regional_settings', 'rules.xml', '<?xml version="1.0"?><regions><!-- c --><REGION cntr_code="49" locale="de_DE">'
    '<zip maxlength="5" regexp="^[0-9]{5}$"/><validatable_field type="phone" minlength="3"/></REGION>'
    '<region locale="fr"/><region country="ch" locale="fr_CH"/></regions>')
copy_demo('regional_settings', 'AppRgn.dat')

# --- pages, print areas, vector panels and drawing styles
put('page_xml', 'spread.xml',
    '<page_def client_h_center="200" client_v_center="100" client_h_size="400" client_v_size="200" tag="3"'
    ' no_page_move="1" fixed_layout_mode="2" disp_name="Seite 2">'
    '<photo_def client_h_size="0" client_v_size="0"/>'
    '<print_def client_h_center="100" client_v_center="100" client_h_size="200" client_v_size="200" tag="1"'
    ' layout_variant="relaxed" layout_id="12" keywords="sea,summer" ostrevo_enabled="1" has_background="0">'
    '<cut_area type="inner_left" cut_left="3.5" cut_right="0" cut_top="3.5" cut_bottom="3.5"/>'
    '<picture_def client_h_center="60" client_v_center="60" client_h_size="80" client_v_size="60" angle="15"/>'
    '<label_def client_h_center="100" client_v_center="180" client_h_size="150" client_v_size="20"'
    ' bidi_mode="RightToLeft"><font name="Arial" size="12" alignment="3"/><text><paragraph value="Hallo"/></text>'
    '</label_def></print_def>'
    '<print_def client_h_center="300" client_v_center="100" client_h_size="200" client_v_size="200" tag="2"'
    ' oldpattern="a" newpattern="b"><picture_def client_h_center="100" client_v_center="100"'
    ' client_h_size="190" client_v_size="190"/><deco_def client_h_size="20" client_v_size="20"/></print_def>'
    '<deco_def client_h_size="10" client_v_size="10"/></page_def>')
put('page_xml', 'cover.xml',
    '<print_def client_h_center="300" client_v_center="150" client_h_size="600" client_v_size="300" tag="4">'
    '<cut_area type="cover_front" cut_left="0" cut_right="10" cut_top="10" cut_bottom="10"/>'
    '<cut_area type="cover_back" cut_left="10" cut_right="0" cut_top="10" cut_bottom="10"/>'
    '<cut_area type="cover_spine" cut_left="290" cut_right="290" cut_top="0" cut_bottom="0"/>'
    '<vector_panel_def grid_type="month" fontname="Arial" fontsize="12" xtci_transfer_name="Jänner">'
    '<vector_graphic width="100" height="60" drawing_style="Standard"><line tag="1" x1="0" y1="0" x2="100"'
    ' y2="0"/><text tag="54" left="0" top="0" width="10" height="8" text="1"/></vector_graphic></vector_panel_def>'
    '<picture_def client_h_center="0" client_v_center="150" client_h_size="40" client_v_size="40"/></print_def>')
put('page_xml', 'bad-cut.xml', '<print_def><cut_area type="cover_middle"/><cut_area/></print_def>')

# --- pages drawn by the render engine
put('render_page', 'frames.xml',
    '<page_def client_h_center="150" client_v_center="100" client_h_size="300" client_v_size="200" tag="3">'
    '<deco_def client_h_center="20" client_v_center="20" client_h_size="10" client_v_size="10"/>'
    '<print_def client_h_center="150" client_v_center="100" client_h_size="300" client_v_size="200" tag="4">'
    '<picture_def client_h_center="60" client_v_center="60" client_h_size="80" client_v_size="60" angle="30"'
    ' transparency="40" colorize_color="$FF0000"><photo_def client_h_center="40" client_v_center="30"'
    ' client_h_size="120" client_v_size="90"><file filename="photo.jpg"/></photo_def></picture_def>'
    '<picture_def client_h_center="200" client_v_center="60" client_h_size="80" client_v_size="60"'
    ' calculated_shape="1"><photo_def client_h_size="80" client_v_size="60"><file filename="b.jpg"/></photo_def>'
    '<picture_mask id="oval" client_dist_rel_left="0.1" client_dist_abs_top="3">'
    '<overlay filename="oval.png" left_width="5" right_width="5" top_height="5" bottom_height="5"'
    ' original_bitmap_width="60" original_bitmap_height="80" tile_usage="7" width_mm="60"/>'
    '<cutmask filename="oval_cut.png" original_bitmap_width="60" original_bitmap_height="80" tile_usage="2"/>'
    '<shadow shiftx="3" shifty="-2" transparency="50" filename="oval_shadow.png" original_bitmap_width="6"'
    ' original_bitmap_height="8" tile_usage="2"/></picture_mask></picture_def>'
    '<label_def client_h_center="150" client_v_center="180" client_h_size="200" client_v_size="20" angle="-10">'
    '<font name="Arial" size="14" color="$0000FF"/><text><paragraph value="Sommer"/></text></label_def>'
    '</print_def></page_def>')
put('render_page', 'extreme.xml',
    '<print_def client_h_center="10" client_v_center="10" client_h_size="20" client_v_size="0.001">'
    '<picture_def client_h_center="1e9" client_v_center="-1e9" client_h_size="1e7" client_v_size="3e6"'
    ' angle="89.999"><photo_def client_h_size="-5" client_v_size="1e12"><file filename="x.jpg"/></photo_def>'
    '</picture_def><picture_def client_h_size="0" client_v_size="0"/>'
    '<vector_panel_def><vector_graphic width="0" height="1e30"><line tag="1" x1="nan" y1="0" x2="1e40"'
    ' y2="0"/></vector_graphic></vector_panel_def></print_def>')

# --- product documents
os.makedirs('product_document', exist_ok=True)
with open(os.path.join('..', '..', 'data', 'Documents', 'DemoPhotoBook.pbf'), 'rb') as f:
    put('product_document', 'demo-photobook.pbf', f.read())
with open(os.path.join('..', '..', 'data', 'Documents', 'DemoGreetingCard.ppd'), 'rb') as f:
    put('product_document', 'demo-greetingcard.ppd', f.read())
put('product_document', 'conf-card.xml',
    '<conf pages="9" maskfile="Masks\\card.png" print_ready="1" designer_scroll="Vertical">'
    '<mask file="x.png" x="-4"/><dyn_bg file="d.xml"/><page_def client_h_size="148" client_v_size="105">'
    '<photo_def><file filename="{Data}\\Images\\none.jpg"/></photo_def><print_def tag="4"/></page_def>'
    '<print_def client_h_size="1e30" client_v_size="-1" tag="4"/></conf>')
put('product_document', 'old-root.xml',
    '<multi_page_def read_direction="rightToLeft" picture_foldername="book-files" renderer_version="x">'
    '<page_def tag="4"><print_def tag="4"/></page_def><page_def><print_def tag="1"/><print_def tag="2"/>'
    '<print_def tag="2"/></page_def></multi_page_def>')
put('product_document', 'bad-folder.xml', '<photobook_def picture_foldername="../up" min_page_count="-5">'
    '<cut_area type="cover_front"/><cut_area type="nowhere"/></photobook_def>')
put('drawing_styles', 'calendar.xml',
    '<styles><drawing_style name="A" dispname="A" white_list="x,y"><line_style tag="1" pen_color="$FF0000FF"'
    ' pen_width="2"/><rect_style tag="3" pen_color="$80FF0000" brush_color="$0000FF00" opacity_level="300"'
    ' pen_width="40"/><font_style tag="54" fontcolor="$FF000000" fontname="Arial" fontsize="99999"'
    ' fontstyle="15" alignment="9" vertical_alignment="-4" fontsize_factor="1e30"/></drawing_style>'
    '<vector_graphic width="100" height="60" min_ar="1" max_ar="2"><line tag="1" x1="0" y1="0" x2="1e30"'
    ' y2="NaN"/><rect tag="3" left="-5" top="0" width="0" height="1"/><text tag="54" width="10" height="10"'
    ' text="Mo"/></vector_graphic></styles>')
copy_demo('drawing_styles', 'VPStyles.dat')

# --- calendar documents and DVD shows
for target, name in (('calendar_document', 'DemoCalendar.pcf'), ('dvd_show', 'DemoDVDShow.xml'),
                     ('dvd_show', 'DVDShowClassic.xml')):
    with open(os.path.join('..', '..', 'data', 'Documents', name), 'rb') as f:
        put(target, 'demo-' + name.lower(), f.read())
grid_pages = ''.join(
    '<page_def><print_def><vector_panel_def grid_type="%s" transfer_name_template="{Year}/{Month}/..\\x"/>'
    '<label_def auto_text="1" auto_text_format="mmmm yyyy dddd"/></print_def><print_def><label_def auto_text="2"/>'
    '</print_def></page_def>' % kind
    for kind in ('rect_per_day', 'rect_per_day_cw_extra_column', 'rect_per_day_two_weeks', 'day_list',
                 'rect_one_week_display', 'list_one_week_display', 'day_list_kelvo', 'day_list_kelvo_large',
                 'year_planner_kelvo', 'RECT_PER_DAY', 'unknown'))
put('calendar_document', 'every-grid-rtl.xml',
    '<product_def read_direction="RightToLeft" product_id="a.b.WallA4" has_cover_page="false"><param_declarations>'
    '<param name="StartYear" default_value="9999"/><param name="StartMonth" default_value="12"/>'
    '<param name="GlobalFontSize" default_value="-3"/><param name="StartDayOfWeek" default_value="-7"/>'
    '<param name="GlobalCalendarWeekFormatString" default_value="%s%n%p%x%*d%-99d%.3d%d%%"/>'
    '<param name="Margin" default_value="1e30"/><param name="TextBoxPaddingLeft" default_value="NaN"/>'
    '<param name="UseShortDayNames" default_value="maybe"/></param_declarations>'
    '<param_values><param name="StartMonth" value="0"/><param name="StartYear" value="-5"/>'
    '<param name="GlobalGridStyle" value="year_planner_kelvo"/></param_values>' + grid_pages + '</product_def>')
put('calendar_document', 'old-root-bad-month.xml',
    '<calendar_document><param_declarations><param name="StartYear"/><param name="StartMonth" default_value="13"/>'
    '<param name="GlobalFontSize"/></param_declarations></calendar_document>')
put('dvd_show', 'style-extremes.xml', '<style imgmax="-1" imgmin="2147483647" blendtime="1e308" imagetime="NaN"/>')

# --- Saved DVD shows turned into their play-order file
for name in ('DemoDVDShow.xml',):
    with open(os.path.join('..', '..', 'data', 'Documents', name), 'rb') as f:
        put('xml_transform', 'demo-' + name.lower(), f.read())
put('xml_transform', 'pictures.pbf',
    '<?xml version="1.0" encoding="UTF-8"?>\n<product_def product_id="DVD.SlideShow" imgmin="2" imgmax="9"><page_def>'
    '<print_def><label_def><text><paragraph value="Play"/></text></label_def></print_def></page_def><page_def>'
    '<print_def><picture_def><photo_def><file filename="C:\\Fotos\\a.jpg" width="30" height="20" transferid="4"/>'
    '</photo_def></picture_def><picture_def/></print_def></page_def><page_def><print_def><label_def><text>'
    '<paragraph value="T"/><paragraph value="2"/></text></label_def></print_def></page_def></product_def>')
put('xml_transform', 'ansi.pbf', b'<product_def><page_def/><page_def><print_def><picture_def><photo_def>'
    b'<file filename="\xe9t\xe9.jpg"/></photo_def></picture_def></print_def></page_def></product_def>')

# --- Offline order files read back to carry the order id
put('order_id_stamp', 'order.xml',
    '<?xml version="1.0" encoding="UTF-8"?>\n<order xmlns="http://www.quelmo.de/order" version="1.3" opId="4711" '
    'mediumID="{0B1E3C7A-1111-4A2B-9C3D-ABCDEF012345}"><processor product="SW_-1"/><user email="a@example.com">'
    '<address firstName="J\u00fcrgen" city="K\u00f6ln"/></user><items><article id="P10x15G" quantity="2">'
    '<file name="File_0.jpg" crc="CB4F1D84" ratio="2/3"/></article></items></order>')
put('order_id_stamp', 'with-id.xml', '<order version="1.3" id="OLD"/>')
put('order_id_stamp', 'other-root.xml', '<orders><order/></orders>')

# --- WIPE server answers (and the shop model file, read the same way)
put('wipe_answer', 'user.xml',
    '<?xml version="1.0" encoding="UTF-8"?>\n<wipeResponse><TUser><errorCode>0</errorCode><errorMessage/>'
    '<sessionID>S-1</sessionID><name>eva</name><firstname>Eva J\u00fcrgens</firstname><addresses><addressType>B'
    '</addressType><street>Jungfernstieg 7</street></addresses><addresses><addressType>S</addressType></addresses>'
    '<acceptNewsletter>1</acceptNewsletter><orderTrackingInfo><requestInfo>True</requestInfo><tracedOrders>'
    '<orderID>O-1</orderID><totalOrderValue>1999</totalOrderValue></tracedOrders></orderTrackingInfo></TUser>'
    '</wipeResponse>')
put('wipe_answer', 'shop-model.xml',
    '<wipeResponse><TShopModel><productClasses><priceModelID>wipe</priceModelID><productClassID>1</productClassID>'
    '</productClasses><assortment><productID>1010</productID><prices><quantity>1</quantity><price>19</price>'
    '<exclusive>False</exclusive></prices><x/><prices><quantity>50</quantity><price_type>unit</price_type></prices>'
    '</assortment><paymentMethods><paymentID>3</paymentID><paymentFees><sum>0</sum><price>150</price></paymentFees>'
    '</paymentMethods><shippingFees><shippingID>1</shippingID><prices><sum>0</sum></prices></shippingFees>'
    '</TShopModel></wipeResponse>')
put('wipe_answer', 'payment-status.xml',
    '<wipeResponse><tpaymentstatus><formBasedPaymentURL>https://pay.example/f</formBasedPaymentURL>'
    '<additionalParams><name>txn</name><value>88</value></additionalParams></tpaymentstatus></wipeResponse>')
put('wipe_answer', 'order-files.xml',
    '<wipeResponse><TOrderResumeInfo><files><name>File_0.jpg</name><filesize>-1294967296</filesize>'
    '<optimize>yes</optimize></files></TOrderResumeInfo></wipeResponse>')
put('wipe_answer', 'negative-price.xml', '<wipeResponse><TProduct><productID>7</productID><prices><price>-5000</price></prices></TProduct></wipeResponse>')
put('wipe_answer', 'unknown.xml', '<wipeResponse><TNothing><errorCode>5555</errorCode></TNothing></wipeResponse>')
put('wipe_answer', 'server-text.xml',
    '<wipeResponse><TError><errorCode>5555</errorCode><errorMessage>Bitte aktualisieren</errorMessage></TError>'
    '</wipeResponse>')

# --- WIPE shop model cache file
copy_demo('wipe_shop_model', 'WSM.dat')
put('wipe_shop_model', 'tiers-and-fees.xml',
    '<?xml version="1.0" encoding="UTF-8"?>\n<TShopModel><productClasses><priceModelID>wipe</priceModelID>'
    '<productClassID>1</productClassID><classMixID>1</classMixID></productClasses><assortment><priceModelID>wipe'
    '</priceModelID><productClassID>1</productClassID><productID>1020</productID><prices><quantity>1</quantity>'
    '<price>0</price><offset>199</offset></prices><prices><quantity>11</quantity><price>15</price><exclusive>True'
    '</exclusive></prices><prices><quantity>11</quantity><price>14</price></prices></assortment><assortment>'
    '<priceModelID>foo</priceModelID><productClassID>5</productClassID></assortment><shippingFees><shippingID>3'
    '</shippingID><productClassID>1</productClassID><priceModelID>wipe</priceModelID><prices><sum>0</sum><price>590'
    '</price><quantity>100</quantity></prices></shippingFees><shippingFees><shippingID>1</shippingID><productClassID>5'
    '</productClassID><priceModelID>wipe_cd</priceModelID></shippingFees></TShopModel>')

# --- XTCI answers
xtci_head = '<head><errorcode>0</errorcode><errortext/></head>'
put('xtci_answer', 'server-info.xml',
    '<?xml version="1.0" encoding="UTF-8"?>\n<xtci2_response>' + xtci_head + '<content><url>127.0.0.1:8443/xtci'
    '</url><dtd_url>https://127.0.0.1:8443/xtci/dtd</dtd_url><xtci_servers><server><url>127.0.0.1:8443/xtci</url>'
    '<dtd_url>https://127.0.0.1:8443/xtci/dtd</dtd_url></server></xtci_servers></content></xtci2_response>')
put('xtci_answer', 'articles.xml',
    '<articlelist_response>' + xtci_head + '<content><article visible_name="Abz\u00fcge 10x15" art_description="10x15"'
    ' format_id="10"><size width="152" height="102" dots_per_mm="12"/><prices><price input_source="0"'
    ' delivery_type="0" discount_level="0" art_id="501" price="19" art_no="7"/></prices><order_txt_lines head="[10]">'
    '<line>Format=10x15</line><line/></order_txt_lines><plumevar_info type="print"/></article></content>'
    '</articlelist_response>')
put('xtci_answer', 'negative-price.xml', '<answer><head><errorcode>0</errorcode></head><content><article visible_name="A" format_id="1"><prices><p input_source="0" price="-500"/><p input_source="0" price="2147483647"/></prices></article></content></answer>')
put('xtci_answer', 'transfers.xml',
    '<transferlist_response>' + xtci_head + '<content><transfers discounted="yes"><transfer art_description="Versand"'
    ' input_source="0" delivery_type="1" discount_level="0" art_id="900" price="395"/></transfers>'
    '<threshold>2500</threshold><homog_min level="1">50</homog_min><homog_min level="2">100</homog_min></content>'
    '</transferlist_response>')
put('xtci_answer', 'lists.xml',
    '<r>' + xtci_head + '<content><paymentlist><p><id>1</id><name>Karte</name></p><p><id>7</id></p></paymentlist>'
    '<coupons><c campaign_no="3" price="250" type="percent"><condition art_id="501"/></c></coupons>'
    '<upload><uplid>U1</uplid><uplurl>https://127.0.0.1/u</uplurl><submitted_bytes>0</submitted_bytes>'
    '<total_bytes>99</total_bytes></upload><addresses><address><address_data city="Hamburg"/></address></addresses>'
    '<ordertxt>a\nb</ordertxt><accept_news_letter>yes</accept_news_letter></content></r>')
put('xtci_answer', 'server-error.xml',
    '<server_error><head><errorcode>5555</errorcode><errortext>Wartung</errortext></head></server_error>')

# --- XTCI CD order texts (Base64 of the lab's order.txt)
import base64
put('xtci_order_text', 'utf8.txt', base64.b64encode('[MAIN]\r\nORDERID=CD-1\r\nNAME=J\u00fcrgens\r\n'.encode('utf-8')))
put('xtci_order_text', 'ansi.txt', base64.b64encode('[MAIN]\rNAME=J\u00fcrgens\n'.encode('cp1252')))
put('xtci_order_text', 'wrapped.txt', b'W01BSU5d\nDQpGSUxF\nPUZpbGVfMS5qcGcNCg==\n')

# --- the WIPE side of the exchange settings
copy_demo('wipe_settings', 'XChg.dat')
put('wipe_settings', 'config-variants.xml',
    '<xchgdef><protocol_config type="XTCI"/><protocol_config type="Wipe" version="1.4"><servers><x/>'
    '<server service_url="https://a.example/s" upload_url="https://a.example/u"/></servers>'
    '<operator id="12" locale="de_DE" supports_useracc_alt_data="TRUE"/></protocol_config>'
    '<product_group_xchg><group id="Prints" product_class_id="1"/><group id="Books" product_class_id="x"/>'
    '</product_group_xchg><xchg id="Prints.10" type="wipe"><product_id>1010</product_id></xchg>'
    '<xchg id="Books.A4" type="WIPE" spine_width="1,5"><product_id> 7</product_id><max_spine_font_height>x'
    '</max_spine_font_height><params><book_pages min="24" max="x"/></params></xchg></xchgdef>')
put('wipe_settings', 'no-operator.xml',
    '<xchgdef><protocol_config type="wipe"><servers><server service_url="s"/></servers></protocol_config>'
    '<xchg id="P.1" type="wipe"/></xchgdef>')

# --- item nodes of cart files
put('cart_item_node', 'print-items.xml',
    '<cart picture_foldername="Summer-files"><item psc_version="1.1" printfitting="pfoCut" saveinalbum="-1">'
    '<multi_page_def document_class="TMultiPageDef"><page_def client_h_size="152" client_v_size="102">'
    '<print_def client_h_center="76" client_v_center="51" client_h_size="152" client_v_size="102" '
    'backend_picture_unit="true"><picture_def client_h_center="76" client_v_center="51" client_h_size="152" '
    'client_v_size="102"><photo_def client_h_size="153" client_v_size="102" pos_align="6">'
    '<file filename="File_001.jpg" width="3000" height="2000"/></photo_def></picture_def></print_def>'
    '</page_def></multi_page_def></item>'
    '<item psc_version="1,0" display_name="Old" backend_image_optimization="TRUE">'
    '<photo_def><file filename="a.jpg"/></photo_def></item>'
    '<item psc_version="x"/><item filename="../../elsewhere.ppd" extended_editing_mode="-1"/></cart>')
put('cart_item_node', 'dot-folder.xml', '<cart picture_foldername=".."><item/></cart>')

# --- cart files
put('cart_file', 'every-kind.xml',
    '<cart exe_version="1.0" picture_foldername="cart-files"><item saveinalbum="-1" cartdispname="Beach" '
    'id="Prints.10" psc_version="1.1" printfitting="pfoCut" productid="Prints.10" quantity="3">'
    '<multi_page_def><page_def client_h_size="152" client_v_size="102"><print_def client_h_size="152" '
    'client_v_size="102" backend_picture_unit="true"><picture_def client_h_size="152" client_v_size="102">'
    '<photo_def><file filename="File_001.jpg"/></photo_def></picture_def></print_def></page_def></multi_page_def>'
    '</item><item id="Products.Mug" psc_version="1.1" productid="Products.Mug.Big" quantity="1"><multi_page_def>'
    '<page_def client_h_size="200" client_v_size="90"/></multi_page_def></item>'
    '<item id="Books.A4" psc_version="1.1" pagecount="48" productid="Books.A4" quantity="2"/>'
    '<item id="Prints.DVD" cart_item_class="TImageDVDCartItemData" selected="-1" theme="Classic" '
    'sort_order="alphabetical" seconds_per_picture="x" productid="Prints.DVD" quantity="1"/>'
    '<item id="Gone.X" productid="Gone.X"/><item id="Prints" cart_item_class="TNoSuchClass"/>'
    '<misc><indexprint>text</indexprint></misc></cart>')
put('cart_file', 'old-forms.xml',
    '<cart picture_foldername=".."><item id="Prints.10"><photo_def><file filename="a.jpg"/></photo_def>'
    '<lines><line productid="Prints.10" quantity="4"/></lines></item><misc/></cart>')

# --- the lab's input rules and the update server's answers
copy_demo('input_validation', 'InputValidation.dat')
copy_demo('input_validation', 'AppRgn.dat')
put('input_validation', 'forms.xml',
    '<rules><!-- c --><ZIP ziplength="5" zipmode="numeric" regexp="^[0-9]+$" partial_regexp="^[0-9]{1,5}"/>'
    '<validatable_field type="email" regexp="(a+)+$" error_message="\u00e4"/><validatable_field type="city"/>'
    '<password minlength="x"/><street autouppercase="maybe"/><phone regexp="[" mode="AlphaNumSpace"/></rules>')
put('update_answer', 'full.xml',
    '<?xml version="1.0" encoding="ISO-8859-1"?><update_answer><result code="0"/><indirect>'
    '<file root="app" name="vantilo-3.3.zip" size="1000" md5="0cc175b9c0f1b6a831c399e269772661" type="zip"/>'
    '<file root="info" name="update.zip" size="10" md5="92eb5ffee6ae2fec3ad71c777531578f" type="zip"/></indirect>'
    '<direct><file root="data" name="https://cdn.example/prices.zip" size="5" md5="4a8a08f09d37b73795649038408b5f33"/>'
    '</direct><optional><group id="designs" description="Neue Designs">'
    '<item title="Weihnachten" description="Karten" selected="1" preview_url="https://cdn.example/p/xmas.png?v=2">'
    '<file root="Data.de" name="xmas.zip" size="300" md5="8277e0910d750195b448797616e091ad" type="zip"/></item>'
    '</group></optional></update_answer>')
put('update_answer', 'errors.xml',
    '<a><result code="2004"/><direct><f root="data" name="a" size="-1"/></direct><optional><g><i title="t"/>'
    '</g></optional></a>')
put('update_answer', 'no-result.xml', '<update_answer><indirect/></update_answer>')
put('update_cache', 'cache.xml',
    '<?xml version="1.0" encoding="UTF-8"?>\n<CachedFileList>\n  <dir root="data" name="Layouts\\Deep">\n'
    '    <file name="b.xml" md5="41d2ee17b0e01abf467b14955ec2d17f"/>\n  </dir>\n  <dir root="Data.de">\n'
    '    <file name="\u041f\u0440\u0430\u0439\u0441.dat" md5="d41d8cd98f00b204e9800998ecf8427e"/>\n  </dir>\n'
    '  <other/>\n</CachedFileList>\n')
# --- downloaded update archives: a good one, one leaving its folder, one with a link
def update_zip(entries):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, data, link in entries:
            info = zipfile.ZipInfo(name)
            info.create_system = 3
            info.external_attr = ((0o120777 if link else (0o40755 if name.endswith('/') else 0o100644)) << 16)
            z.writestr(info, data)
    return buf.getvalue()
put('update_archive', 'data.zip', update_zip([('Products.dat', '<products/>', False), ('lang/', '', False),
                                              ('lang/Data.de/Texts.dat', 'Texte', False), ('gone.dat', '', False)]))
put('update_archive', 'evil.zip', update_zip([('good.txt', 'g', False), ('../evil', 'x', False)]))
put('update_archive', 'link.zip', update_zip([('evil', '/etc', True), ('evil/passwd', 'x', False)]))
def bomb_zip(name, data, declared=None):
    # One deflated entry; with `declared` its headers give that many plain bytes: a bomb that lies.
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo(name), data, compress_type=zipfile.ZIP_DEFLATED)
    raw = bytearray(buf.getvalue())
    if declared is not None:
        for signature, offset in ((b'PK\x03\x04', 22), (b'PK\x01\x02', 24)):
            at = raw.find(signature)
            raw[at + offset:at + offset + 4] = declared.to_bytes(4, 'little')
    return bytes(raw)
put('update_archive', 'bomb.zip', bomb_zip('zeros.bin', b'\0' * (1 << 20)))
put('update_archive', 'lying-size.zip', bomb_zip('zeros.bin', b'\0' * (1 << 20), 10))
# --- action call texts and addresses (pages, links, command line, a second start)
put('action_call', 'open-book.txt', 'OpenPhotobook(|/home/me/Fotos;Urlaub/book.pbf|)')
put('action_call', 'browse.txt', 'Browse( {Data}/Overview.xnf )')
put('action_call', 'preview.txt', 'Nothing(|/home/me/a||b.jpg|;|200|;|200|)')
put('action_call', 'blanks.txt', 'Help( a b ;; |c d| ;)')
put('action_call', 'unclosed.txt', 'OpenPhotobook(|a;b|')
put('action_call', 'address.txt', 'https://www.example.com/prices?x=1')
put('action_call', 'file-address.txt', 'file:///etc/passwd')

# --- shipped data the start-up checks
with open(os.path.join('..', '..', 'data', 'DecoInventory', 'DecoInventory.dat'), 'rb') as f:
    put('startup_data', 'demo-decoinventory.dat', f.read())
copy_demo('startup_data', 'Products.dat')
put('startup_data', 'old-inventory.xml', '<mask_inventory version="1.0,5"><picture_mask id="x"/></mask_inventory>')
put('startup_data', 'complete-defs.xml',
    '<productsdef version="1.0"><group id="P" transfer_complete_def_file="1"><subgroup defchild="A"/>'
    '<product id="A" dimension_calculation_mode="3"/><product id="B"/></group></productsdef>')

# --- photo book definitions written by other programs ("-GenerateBook")
put('photobook_definition', 'full.xml',
    '<?xml version="1.0" encoding="UTF-8"?><photobook_generation format_id="Books.A4" deco_effect_id="Oval" '
    'layout="7" layout_mode="Static"><cover color="Blue" background="Linen.jpg" cover_text="Sommer \u00e4"><file '
    'name="/home/me/cover.jpg"/></cover><inner_pages background="../Paper.jpg"><file name="a.jpg"/><file name="&lt;b&gt;"/>'
    '</inner_pages></photobook_generation>')
put('photobook_definition', 'auto.xml', '<PHOTOBOOK_GENERATION layout="LARGE" layout_mode="auto"><cover/><inner_pages/>'
    '</PHOTOBOOK_GENERATION>')
put('photobook_definition', 'other-root.xml', '<book format_id="x"><cover color="y"/></book>')
# --- the Merlo shop's login answers; a first line is also a file name a WIPE server lists
put('merlo_answer', 'login.xml', 'File_0.jpg\n<?xml version="1.0" encoding="UTF-8"?><login_response>'
    '<error code="0" message=""/><cartinfo url="https://shop.example/cart/%SessionID%?sid=%SessionID%&amp;'
    'order=%OrderID%"/><session id="MS1"/></login_response>')
put('merlo_answer', 'refused.xml', '<login_response><error code="7" message="Unknown account"/></login_response>')
put('merlo_answer', 'no-session.xml', '<login_response><error/><cartinfo url="x"/></login_response>')
put('merlo_answer', 'outside.txt', 'calendar1-files/../../../etc/passwd\n<error code="x"/>')
# --- the resume file of an interrupted upload and the store location file
put('order_resume', 'resume.xml', '<?xml version="1.0" encoding="UTF-8"?>\n<order_resume version="1.0">'
    '<session id="SID-81c3"/><files total_qnty="12" done_qnty="5" last_name=""/>'
    '<order date="12.12.2026" total_price="23,45" item_qnty="4" payment_type="9" delivery_type="4"'
    ' shipping_fee="3,9"/></order_resume>')
put('order_resume', 'old-version.xml', '<order_resume version="1.1"><session id="a"/></order_resume>')
put('store_location', 'shop.xml', '<?xml version="1.0" encoding="UTF-8"?><Tlocations><locations>'
    '<locationID></locationID><externalBranchID>4711</externalBranchID><locationName>Foto am Markt</locationName>'
    '<LocationID>9</LocationID><city>Berlin</city><city>Potsdam</city><details><b>x</b></details>'
    '</locations></Tlocations>')
# --- the order confirmation and finisher address templates
for name in ('OrderConfirmationTemplate.html', 'FinisherAddressTemplate.html'):
    with open(os.path.join('..', '..', 'data', 'HTML', name), 'rb') as f:
        put('confirmation_template', 'demo-' + name.lower(), f.read())
put('confirmation_template', 'end-before-start.html', '<!--SUMMARY_END-->x<!--SUMMARY-->%VALUE_SUMMARY%{[lang]a}')
# --- the shipping-information template of the order pages
with open(os.path.join('..', '..', 'data', 'HTML', 'ShippingInfoTemplate.html'), 'rb') as f:
    put('shipping_info_template', 'demo-shippinginfotemplate.html', f.read())
put('shipping_info_template', 'unclosed.html', '<!--SHIPPINGADDRESS-->%SHIPPINGADDRESS_CITY%<!--PICKUPSTORE_END-->'
    '<!--PICKUPSTORE-->%PICKUPSTORE_NAME%<!--USER_HAS_COMPANY-->%COMPANY%{[lang]Address}')
# --- the file list of a drop from another program (text/uri-list)
put('drop_file_names', 'files.txt', 'file:///home/user/Pictures/a.jpg\r\nfile:///home/user/Pictures/b%20c.JPG\r\n')
put('drop_file_names', 'mixed.txt', '# comment\r\nhttps://example.com/x.jpg\r\nfile://host/share/y.jpg\r\nfile:///z.png')
# --- the protocol log's secret mask: requests and answers of both protocols, and broken ones
put('protocol_log_mask', 'xtci-login.xml', '<?xml version="1.0" encoding="UTF-8"?>\n<login_request><ocsid>S1</ocsid>'
    '<login>eva</login><pwd><![CDATA[geheim]]></pwd><cc_info cc_number="4111" x=\'y\'/></login_request>')
put('protocol_log_mask', 'wipe-user.xml', '<env:Envelope><TUser><ns:password>geheim</ns:password><number>4111'
    '</number><accountNumber/></TUser><!-- <pwd>x</pwd> --></env:Envelope>')
put('protocol_log_mask', 'broken.txt', '<a password="x>y\' <pwd><![CDATA[a]]>b<![CDATA[c <pwd x=1/>t<ccCode>1')

# --- XNF pages
put('xnf_page', 'all-elements.xnf',
    '<?xml version="1.0" encoding="UTF-8"?>\n<page bg_style="Page" help_id="7" client_h_center="false" leftspace="10" '
    'space="5" title="All"><globals><gap>12</gap></globals>'
    '<contentbox style="Box" width="200"><text left="{gap}" style="Standard">Line\\none</text></contentbox>'
    '<panel auto_align="top" height="20"><image name="Images\\warning_small.png" onclick="Browse()"/></panel>'
    '<table cols="3" vspacing="10" hspacing="4" width="320"><tr rowheight="30"><td><button text="A" onclick="http://lab.example/"/></td>'
    '</tr><tr><td/><td/><td><hotspot width="5" height="5" onclick="MAILTO:a@lab.example"/></td></tr></table>'
    '<scrollbox height="40" width="60" color="16777215" vertical="0"><text>in a box</text></scrollbox>'
    '<radio groupid="2" text="A" checked=""/><radio groupid="2" text="B" tag="3" onchange="x"/>'
    '<products_container top="300" width="400" max_panels_per_row="2" margin_horz="5" margin_vert="5" minimum_height="20">'
    '<product_panel product_id="Prints_10" width="100" height="50"><button onclick="ShowHtmlHint([[PID]])">'
    '<HtmlHint top="1" left="2" width="80" height="40" text="&lt;b&gt;x&lt;/b&gt;"/></button>'
    '<text>[[pid]]</text></product_panel><product_panel product_id="xyz"/></products_container>'
    '<panel top="400" height="10" width="10"/><html internaluse="true" width="50" height="20"/></page>')
put('xnf_page', 'table-errors.xnf', '<page><table cols="0"><tr><td/></tr></table><tr/><td/></page>')
put('xnf_page', 'globals-missing.xnf', '<page><globals><a>x</a></globals><panel left="{a}" top="{b}"/></page>')
for name in ('Details.xnf', 'Navigation.xnf', 'Overview.xnf'):
    copy_demo('xnf_page', name)
# --- the shell's texts: progress sizes list, message document markers
put('shell_texts', 'sizes-list.txt', '3(w400,h300);13(w600,h400)')
put('shell_texts', 'marked-page.html', '<html><body><!-- InfoWndWidth=520 InfoWndHeight=300 -->Note</body></html>')
put('shell_texts', 'broken-entry.txt', '5(wide,h)')

# --- the 3D preview's product scenes: the demo lab's two, a Bezier grid without steps, a short row
for name in ('book.xml', 'canvas.xml'):
    with open(os.path.join('..', '..', 'data', 'Scenes', name), 'rb') as f:
        put('scene3d', 'demo-' + name, f.read())
put('scene3d', 'bezier-guards.xml',
    '<scene3d><camera/><object3d><texture printarea_index="1" cut_left="0,5" color="255"/><generate_mesh scale_x="2">'
    '<bezier_area columns="1" rows="3"><control_row><control_point x="1"/><control_point z="NaN"/></control_row>'
    '<control_row><control_point y="1e30"/></control_row></bezier_area></generate_mesh></object3d>'
    '<object3d><vertex index="0" x="-1" tu="1e38"/><vertex index="1" z="-9"/><vertex index="2" y="1"/>'
    '<vertex index="3"/><rectangle vertex_index_list="0,1,2,3"/><rectangle vertex_index_list="0,1,2"/></object3d></scene3d>')

# --- The photo book editor's definition files of a product's data
copy_demo('pb_fonts', 'PBFonts.dat')
put('pb_fonts', 'odd-fonts.xml', '<pbfonts><font name="DejaVu Sans" can_bold="0" can_italic="TRUE"><size value="$10"/>'
    '<size/><x/></font><font/><font name="\u00c4rial"><size value="2147483647"/></font><size value="9"/></pbfonts>')
copy_demo('pb_layouts', 'CollageLayouts.pbl')
copy_demo('pb_layouts', 'Products/PhotoBookA4Landscape/Layouts.pbl')
copy_demo('pb_layouts', 'Products/PhotoBookA4Landscape/CoverLayouts.pbl')
put('pb_layouts', 'keywords.xml', '<root><pb_layouts><print_def client_h_size="300" client_v_size="200" keywords="#lfa,&quot;b c&quot;"'
    ' exclusive_product_ids="A4,"/><print_def keywords="#anyproduct" tag="4" is_netto_layout="true"/><page_def/>'
    '</pb_layouts><pb_cover_layouts><print_def right_to_left_cover="true" is_default_layout="1"/></pb_cover_layouts></root>')
copy_demo('pb_cover_backgrounds', 'Products/PhotoBookA4Landscape/CoverBkgnds.pbc')
put('pb_cover_backgrounds', 'odd-colours.xml', '<pb_cover_bkgnds><photo_def client_h_size="-1" pos_align="99">'
    '<file filename="../../x.jpg"/></photo_def><print_def/><photo_def/></pb_cover_bkgnds>')

# --- The help's topic index
copy_demo('help_index', 'Help/index.dat')
put('help_index', 'odd-contexts.xml', '<help_index><note/><topic context_id="3,x,-2,7" ref="a\\B.htm"><topic/>'
    '<other context_id="0"/></topic><topic context_id=",,,0,99999999999" ref=""/></help_index>')

# --- clipboard data under the editor's formats (as UTF-8; the target puts it on as UTF-16)
put('clipboard_paste', 'cascade.xml',
    '<vantilo_copy_paste_list client_h_size="1" client_v_size="1"><picture_def client_h_center="0.5" client_v_center="0.5" client_h_size="300" client_v_size="300"/></vantilo_copy_paste_list>\n')
put('clipboard_paste', 'print-area.xml',
    '<print_def client_h_center="100" client_v_center="50" client_h_size="200" client_v_size="100"><picture_def client_h_center="40" client_v_center="30" client_h_size="20" client_v_size="10"/></print_def>\n')
put('clipboard_paste', 'selection.xml',
    '<vantilo_copy_paste_list client_h_size="200" client_v_size="100" double_sided="true"><picture_def client_h_center="40" client_v_center="30" client_h_size="20" client_v_size="10"><photo_def file="/nonexistent/a.jpg"/></picture_def><label_def client_h_center="150" client_v_center="80" client_h_size="30" client_v_size="8"><text>Hello</text></label_def></vantilo_copy_paste_list>\n')
put('clipboard_paste', 'zero-size.xml',
    '<vantilo_copy_paste_list client_h_size="0" client_v_size="100"><picture_def client_h_center="40" client_v_center="30" client_h_size="20" client_v_size="10"/></vantilo_copy_paste_list>\n')

# --- A photo going to the lab as it is: its metadata taken out, its EXIF items written again
copy_demo('jpeg_metadata_rewrite', 'Samples/Pictures/Beach_01.jpg')
with open(os.path.join('photo_head_metadata', 'camera_head.bin'), 'rb') as f:
    put('jpeg_metadata_rewrite', 'camera_head.bin', f.read())
