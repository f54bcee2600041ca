<?xml version="1.0"  encoding="UTF-8"?>
<cart exe_version="0.1.0.0" product_version="0.1.0" product_name="photoorder" original_filename="photoorder" exe_name="photoorder" picture_foldername="Demo-files">
  <item saveinalbum="0" cartdispname="" id="Prints.10" psc_version="1.1" printfitting="pfoCut" display_name_after_product_deletion="10 x 15 cm" productid="Prints.10" quantity="2">
    <multi_page_def read_direction="LeftToRight" renderer_version="-1" version="1.1" picture_foldername="Demo-files" document_class="TMultiPageDef">
      <param_declarations/>
      <page_def client_h_center="0" client_v_center="0" client_h_size="152" client_v_size="102" page_background_color="536870911" max_view_width="450">
        <photo_def/>
        <print_def client_h_center="76" client_v_center="51" client_h_size="152" client_v_size="102" backend_picture_unit="true" ostrevo_enabled="true">
          <picture_def client_h_center="76" client_v_center="51" client_h_size="152" client_v_size="102">
            <photo_def client_h_center="76" client_v_center="51" client_h_size="153" client_v_size="102" pos_align="6">
              <file filename="File_001.jpg" original_filename="Harbour.jpg" width="480" height="320" backend_image_optimization="true"/>
              <relative_position_data/>
            </photo_def>
          </picture_def>
        </print_def>
      </page_def>
    </multi_page_def>
  </item>
  <item saveinalbum="0" cartdispname="" id="Prints.13" psc_version="1.1" printfitting="pfoCut" display_name_after_product_deletion="13 x 18 cm" productid="Prints.13" quantity="1">
    <multi_page_def read_direction="LeftToRight" renderer_version="-1" version="1.1" picture_foldername="Demo-files" document_class="TMultiPageDef">
      <param_declarations/>
      <page_def client_h_center="0" client_v_center="0" client_h_size="178" client_v_size="127" page_background_color="536870911" max_view_width="450">
        <photo_def/>
        <print_def client_h_center="89" client_v_center="63.5" client_h_size="178" client_v_size="127" backend_picture_unit="true" ostrevo_enabled="true">
          <picture_def client_h_center="89" client_v_center="63.5" client_h_size="178" client_v_size="127">
            <photo_def client_h_center="89" client_v_center="63.5" client_h_size="190.5" client_v_size="127" pos_align="6">
              <file filename="File_002.jpg" original_filename="Meadow.jpg" width="480" height="320" backend_image_optimization="true"/>
              <relative_position_data/>
            </photo_def>
          </picture_def>
        </print_def>
      </page_def>
    </multi_page_def>
  </item>
  <item saveinalbum="0" id="Mirelune.Cards" psc_version="1.1" display_name_after_product_deletion="Birthday card" productid="Mirelune.Cards.Birthday" quantity="1">
    <multi_page_def read_direction="LeftToRight" product_id="Mirelune.Cards.Birthday" renderer_version="-1" version="1.1" created_by_version="6.1.0" picture_foldername="Demo-files" document_class="TMultiPageDef">
      <param_declarations/>
      <page_def client_h_center="74" client_v_center="52.5" client_h_size="148" client_v_size="105" tag="101" def_bg_color="white" page_background_color="16777215" max_view_width="600">
        <photo_def client_h_center="0" client_v_center="0" client_h_size="0" client_v_size="0" pos_align="3">
          <file filename="{Data}/Images/Backgrounds/Sky.jpg" width="96" height="64"/>
          <relative_position_data/>
        </photo_def>
        <print_def client_h_center="74" client_v_center="52.5" client_h_size="148" client_v_size="105" tag="4">
          <picture_def client_h_center="74" client_v_center="45" client_h_size="110" client_v_size="70" name="card photo">
            <photo_def client_h_center="55" client_v_center="35" client_h_size="110" client_v_size="73.33" pos_align="6">
              <file filename="File_003.jpg" original_filename="Meadow.jpg" width="480" height="320"/>
              <relative_position_data/>
            </photo_def>
          </picture_def>
          <label_def client_h_center="74" client_v_center="92" client_h_size="120" client_v_size="12" baseline="5.63" lineheight="7.94" multi_line="true" bidi_mode="LeftToRight">
            <font color="$000000" name="DejaVu Serif" size="20" alignment="3" wordwrap="true"/>
            <text>
              <paragraph value="Happy Birthday!"/>
            </text>
            <lines>
              <line value="Happy Birthday!"/>
            </lines>
            <photo_def/>
          </label_def>
        </print_def>
      </page_def>
      <page_def client_h_center="74" client_v_center="52.5" client_h_size="148" client_v_size="105" tag="102" def_bg_color="white" page_background_color="16777215" max_view_width="600">
        <photo_def/>
        <print_def client_h_center="74" client_v_center="52.5" client_h_size="148" client_v_size="105" tag="4">
          <label_def client_h_center="74" client_v_center="40" client_h_size="120" client_v_size="40" baseline="3.43" lineheight="4.76" multi_line="true" bidi_mode="LeftToRight">
            <font color="$000000" name="Arial" size="12" alignment="3" wordwrap="true"/>
            <text>
              <paragraph value="All the best for the year ahead"/>
              <paragraph value="and many happy returns."/>
            </text>
            <lines>
              <line value="All the best for the year ahead"/>
              <line value="and many happy returns."/>
            </lines>
            <photo_def/>
          </label_def>
        </print_def>
      </page_def>
    </multi_page_def>
  </item>
  <misc/>
</cart>
